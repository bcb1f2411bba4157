/*
 * Checks the PNG writer by taking its output apart again and the icon by sampling single pixels.
 * The PNG test splits the bytes into chunks, then inflates the image data with zlib and compares
 * it with the rows that went in. The icon test works on the unpacked RgbaImage, so it does not
 * depend on the PNG code.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/Icon.h"
#include "tools/Png.h"

namespace zorabel {
namespace {

std::uint32_t bigEndianAt(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // The cast matters where char is signed: a byte such as 0xFF would otherwise widen to a
    // negative number and overwrite the higher bytes.
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  }
  return value;
}

struct Chunk {
  std::string type;
  std::string data;
};

// Splits a PNG file into its chunks, checking each one's CRC as a decoder would.
std::vector<Chunk> chunksOf(const std::string& png) {
  std::vector<Chunk> chunks;
  // Skips the eight-byte signature, which the caller checks itself.
  std::size_t at = 8;
  // Twelve bytes are the smallest chunk: length, type and CRC of four bytes each, with no data.
  while (at + 12 <= png.size()) {
    const std::uint32_t length = bigEndianAt(png, at);
    // The CRC covers the type and the data but not the length field, so those two are cut out
    // together.
    const std::string typed = png.substr(at + 4, 4 + length);
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    EXPECT_EQ(bigEndianAt(png, at + 8 + length), crc) << "chunk " << typed.substr(0, 4);
    chunks.push_back({typed.substr(0, 4), typed.substr(4)});
    at += 12 + length;
  }
  // Nothing may be left over after the last whole chunk.
  EXPECT_EQ(at, png.size());
  return chunks;
}

TEST(Png, HoldsTheImageRowByRowUnfiltered) {
  const RgbaImage image{2, 2, {1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 128, 10, 11, 12, 64}};
  const std::string png = pngBytes(image);
  ASSERT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1A\n"));
  const std::vector<Chunk> chunks = chunksOf(png);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  // Width 2, height 2, eight bits a channel, colour type 6 for RGBA, then three zero bytes. The
  // explicit length keeps the zero bytes in the string.
  EXPECT_EQ(chunks[0].data, std::string("\0\0\0\2\0\0\0\2\x08\x06\0\0\0", 13));
  EXPECT_EQ(chunks[1].type, "IDAT");
  EXPECT_EQ(chunks[2].type, "IEND");

  // Each row is one filter byte and two pixels of four bytes, 18 bytes for the two rows; filter 0
  // leaves the pixels as they are.
  std::string raw(2 * (1 + 2 * 4), '\0');
  uLongf size = raw.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                       reinterpret_cast<const Bytef*>(chunks[1].data.data()),
                       static_cast<uLong>(chunks[1].data.size())),
            Z_OK);
  EXPECT_EQ(raw, std::string("\0\1\2\3\xFF\4\5\6\0\0\7\x08\x09\x80\x0A\x0B\x0C\x40", 18));
}

std::vector<std::uint8_t> pixelAt(const RgbaImage& image, int x, int y) {
  const auto at = image.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * image.width + x) * 4;
  // The braces build the vector from an iterator range, the four channels of one pixel.
  return {at, at + 4};
}

// The icon is five cells by three (45x48 pixels), scaled by whole multiples: at 256 pixels
// five times, centred, with a transparent margin.
TEST(Icon, ShowsTheTitleBarOverTheMenuScaledAndCentred) {
  const std::vector<std::uint8_t> transparent = {0, 0, 0, 0};
  const std::vector<std::uint8_t> blue = {0x00, 0x00, 0xAA, 0xFF};
  const std::vector<std::uint8_t> lightGrey = {0xAA, 0xAA, 0xAA, 0xFF};
  for (const auto& [size, scale] : {std::pair{48, 1}, std::pair{256, 5}}) {
    SCOPED_TRACE(::testing::Message() << "size " << size);
    const RgbaImage icon = iconImage(size);
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    // At 48 the margins are 1 and 0; at 256 they are (256 - 225) / 2 = 15 and (256 - 240) / 2 = 8,
    // the odd pixel going to the right.
    const int left = (size - 45 * scale) / 2;
    const int top = (size - 48 * scale) / 2;
    EXPECT_EQ(pixelAt(icon, left - 1, size / 2), transparent);
    EXPECT_EQ(pixelAt(icon, left, top), blue);
    // Sixteen unscaled pixels down is where the second row of cells begins; the sample is its
    // rightmost pixel, just inside the margin tested next.
    EXPECT_EQ(pixelAt(icon, left + 45 * scale - 1, top + 16 * scale), lightGrey);
    EXPECT_EQ(pixelAt(icon, left + 45 * scale, size / 2), transparent);
  }
}

}  // namespace
}  // namespace zorabel
