/*
 * Checks where a painter puts a picture's pixels in a window's buffer, and which window rows it
 * reports as painted. Each test fills an in-memory window from a picture whose pixels identify
 * their own position, then reads single pixels back. The rectangle from `pictureRectangle` is
 * handed to `place` before any painting, and later calls paint the whole picture or one text row
 * into the same buffer. The buffer starts with a marker value, so pixels left alone differ from
 * painted black.
 */
#include "hosts/window/SurfacePainter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace zorabel {
namespace {

// A picture whose every pixel tells its place: red the column's low byte, green the row's
// low byte, blue 1 + the column's high bits.
Picture numberedPicture() {
  Picture picture;
  for (int y = 0; y < pictureHeight; ++y) {
    for (int x = 0; x < pictureWidth; ++x) {
      std::uint8_t* pixel = &picture.rgba[static_cast<std::size_t>((y * pictureWidth + x) * 4)];
      pixel[0] = static_cast<std::uint8_t>(x & 0xFF);
      pixel[1] = static_cast<std::uint8_t>(y & 0xFF);
      // The added 1 keeps blue above zero, so no picture pixel can pass for the black border. For
      // column 719 and row 399 the bytes are 0xCF, 0x8F and 1 + 2 + 4 = 7.
      pixel[2] = static_cast<std::uint8_t>(1 + (x >> 8) + ((y >> 8) << 2));
      pixel[3] = 255;
    }
  }
  return picture;
}

struct Window {
  int width, height;
  // Needs `width` and `height` initialised first, so it must stay declared after them. The filler
  // has a nonzero top byte, which `expected` cannot produce.
  std::vector<std::uint32_t> pixels =
      std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), 0xDEADBEEF);
  PixelTarget target() {
    // The row length is in bytes, four to a pixel, and the shifts 16, 8, 0 must match the packing
    // in `expected`. The target points into `pixels`, so the window must outlive it.
    return {reinterpret_cast<std::uint8_t*>(pixels.data()), width, height, width * 4, 16, 8, 0};
  }
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

std::uint32_t expected(const Picture& picture, int x, int y) {
  const std::uint8_t* p = &picture.rgba[static_cast<std::size_t>((y * pictureWidth + x) * 4)];
  return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
}

TEST(SurfacePainter, AtItsOwnSizeThePictureIsCopiedPixelForPixel) {
  const Picture picture = numberedPicture();
  Window window{pictureWidth, pictureHeight};
  SurfacePainter painter;
  painter.place(window.target(),
                pictureRectangle(window.width, window.height, Scaling::wholeMultiple));
  const PaintedBand band = painter.paintAll(window.target(), picture);
  EXPECT_EQ(band.height, pictureHeight);
  for (int y = 0; y < pictureHeight; ++y) {
    for (int x = 0; x < pictureWidth; ++x)
      ASSERT_EQ(window.at(x, y), expected(picture, x, y)) << x << "," << y;
  }
}

TEST(SurfacePainter, WholeMultiplesRepeatEachPixelAndLeaveABlackBorder) {
  const Picture picture = numberedPicture();
  // The 10 spare columns and 6 spare rows are split evenly, which puts the picture's corner at (5,
  // 3).
  Window window{2 * pictureWidth + 10, 2 * pictureHeight + 6};
  SurfacePainter painter;
  painter.place(window.target(),
                pictureRectangle(window.width, window.height, Scaling::wholeMultiple));
  painter.paintAll(window.target(), picture);
  EXPECT_EQ(window.at(0, 0), 0u);
  EXPECT_EQ(window.at(4, 100), 0u) << "left border";
  EXPECT_EQ(window.at(5, 3), expected(picture, 0, 0));
  // Window pixels (5, 3) to (6, 4) all show picture pixel (0, 0); column 7 begins the next one.
  EXPECT_EQ(window.at(6, 4), expected(picture, 0, 0));
  EXPECT_EQ(window.at(7, 4), expected(picture, 1, 0));
  EXPECT_EQ(window.at(5 + 2 * 719 + 1, 3 + 2 * 399 + 1), expected(picture, 719, 399));
  EXPECT_EQ(window.at(window.width - 1, window.height - 1), 0u);
}

TEST(SurfacePainter, ATextRowPaintsExactlyTheWindowRowsThatShowIt) {
  const Picture picture = numberedPicture();
  struct Case {
    int width, height;
    Scaling scaling;
  };
  // The last window is smaller than the picture, so the row bands must also tile when the picture
  // is shrunk or cut to fit.
  for (const auto& [width, height, scaling] :
       {Case{1440, 800, Scaling::fourByThree}, Case{1000, 700, Scaling::wholeMultiple},
        Case{500, 300, Scaling::wholeMultiple}}) {
    Window window{width, height};
    SurfacePainter painter;
    const PictureRectangle place = pictureRectangle(width, height, scaling);
    painter.place(window.target(), place);
    // Painted in one go, as the reference for the window that is painted row by row.
    Window full{width, height};
    painter.paintAll(full.target(), picture);
    int covered = 0;
    for (int row = 0; row < screenRows; ++row) {
      const PaintedBand band = painter.paintTextRow(window.target(), picture, row);
      // Each band must start where the one before it ended, so a gap or an overlap between text
      // rows fails here.
      EXPECT_EQ(band.top, place.y + covered) << width << "x" << height << " row " << row;
      covered += band.height;
    }
    EXPECT_EQ(covered, place.height) << "the rows' bands tile the picture";
    for (int y = place.y; y < place.y + place.height; ++y)
      ASSERT_EQ(window.at(place.x + place.width / 2, y), full.at(place.x + place.width / 2, y))
          << y;
    if (place.y > 0) {
      // The marker must survive: black here would mean that painting a text row had also painted
      // the border.
      EXPECT_EQ(window.at(place.x + place.width / 2, place.y - 1), 0xDEADBEEFu)
          << "rows outside the picture are left alone";
    }
  }
}

}  // namespace
}  // namespace zorabel
