/*
 * Renders a cell grid once, with only its top left corner filled. Then it walks over the target
 * pixels and fetches for each the source pixel it falls on, so scaling leaves no gaps. Target
 * pixels outside the corner stay at their initial zeros, hence transparent.
 */
#include "tools/Icon.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "hosts/render/Renderer.h"

namespace zorabel {

namespace {

constexpr int iconColumns = 5;
constexpr int iconRows = 3;
constexpr int cellsWidth = iconColumns * glyphWidth;  // 45
constexpr int cellsHeight = iconRows * glyphHeight;   // 48

// The title bar's light grey on blue over two entries of the contents menu, the first one
// selected (black on light grey).
CellGrid iconCells() {
  const std::array<std::string_view, iconRows> characters = {"  Z  ", "\xF0\xF0\xF0\xF0\xF0",
                                                             "\xF0\xF0\xF0\xF0\xF0"};
  const std::array<std::uint8_t, iconRows> attributes = {0x17, 0x70, 0x07};
  CellGrid cells{};
  for (int row = 0; row < iconRows; ++row) {
    for (int column = 0; column < iconColumns; ++column) {
      cells[row][column] = {static_cast<std::uint8_t>(characters[row][column]), attributes[row]};
    }
  }
  return cells;
}

void copyPixel(const Picture& picture, int x, int y, RgbaImage& image, int toX, int toY) {
  const auto from = picture.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * pictureWidth + x) * 4;
  std::copy(from, from + 4,
            image.rgba.begin() + (static_cast<std::ptrdiff_t>(toY) * image.width + toX) * 4);
}

}  // namespace

RgbaImage iconImage(int size) {
  Picture picture;
  renderCells(iconCells(), BlinkPhase::shown, picture);
  // At size 256 both 256 / 45 and 256 / 48 give 5, so the cells cover 225 by 240 pixels. A size
  // below 48 gives 0, raised to 1, and the picture is cropped.
  const int scale = std::max(1, std::min(size / cellsWidth, size / cellsHeight));
  const int left = (size - cellsWidth * scale) / 2;
  const int top = (size - cellsHeight * scale) / 2;
  RgbaImage image{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int cellsX = (x - left) / scale;
      const int cellsY = (y - top) / scale;
      // Division truncates toward zero, so at scale 5 an x three pixels left of the picture would
      // still give cellsX 0; the tests against left and top keep it out.
      if (x >= left && y >= top && cellsX < cellsWidth && cellsY < cellsHeight) {
        copyPixel(picture, cellsX, cellsY, image, x, y);
      }
    }
  }
  return image;
}

}  // namespace zorabel
