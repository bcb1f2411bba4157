/*
 * Builds a whole PNG file in memory and can write it to disk in one go. Two helpers make the bare
 * data of the header and pixel chunks, and a third frames each chunk with its length and checksum.
 * The pixel buffer must hold width * height * 4 bytes, as rows are read by that reckoning.
 */
#include "tools/Png.h"

#include <zlib.h>

#include <fstream>

namespace zorabel {

namespace {

void appendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += static_cast<char>((value >> shift) & 0xFF);
  }
}

// A chunk: length, type, data, and the CRC of type and data.
void appendChunk(std::string& out, const char (&type)[5], const std::string& data) {
  // The length leaves out the four type letters that the CRC takes in, so the empty IEND has
  // length 0 and still a CRC.
  appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::string typed = type + data;
  out += typed;
  const auto* bytes = reinterpret_cast<const Bytef*>(typed.data());
  appendBigEndian(out,
                  static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(typed.size()))));
}

std::string header(const RgbaImage& image) {
  std::string data;
  appendBigEndian(data, static_cast<std::uint32_t>(image.width));
  appendBigEndian(data, static_cast<std::uint32_t>(image.height));
  data += '\x08';                // bits per sample
  data += '\x06';                // RGBA
  data += std::string(3, '\0');  // deflate, adaptive filtering, no interlace
  return data;
}

// Each row is preceded by its filter type, 0: the pixels as they are.
std::string compressedRows(const RgbaImage& image) {
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 4;
  std::string raw;
  for (int y = 0; y < image.height; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(image.rgba.data()) + y * rowBytes, rowBytes);
  }
  // compressBound gives the worst case, so the buffer suffices; compress2 then sets size to the
  // bytes really used, and resize drops the rest.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string compressed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
            reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
            Z_BEST_COMPRESSION);
  compressed.resize(size);
  return compressed;
}

}  // namespace

std::string pngBytes(const RgbaImage& image) {
  std::string out = "\x89PNG\r\n\x1A\n";
  appendChunk(out, "IHDR", header(image));
  appendChunk(out, "IDAT", compressedRows(image));
  appendChunk(out, "IEND", "");
  return out;
}

bool writePng(const std::filesystem::path& path, const RgbaImage& image) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << pngBytes(image);
  // Flushing first brings out errors that buffering would hide; a failed open also ends up false
  // here.
  return static_cast<bool>(out.flush());
}

}  // namespace zorabel
