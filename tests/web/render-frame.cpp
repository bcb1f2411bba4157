// render-frame: a screen's cells as the renderer draws them, for the browser test to compare
// with the page's canvas. Input: 25 lines of character bytes, then 25 of attribute bytes,
// each 160 hex digits (the replay's "chars" and "attrs"). Output: 720x400 RGBA bytes.
#include <cstdio>
#include <iostream>
#include <string>

#include "hosts/render/Renderer.h"

namespace {

bool readHexRows(zorabel::CellGrid& cells, bool attributes) {
  for (auto& row : cells) {
    std::string line;
    if (!std::getline(std::cin, line) || line.size() != 2 * row.size())
      return false;
    for (std::size_t column = 0; column < row.size(); ++column) {
      const auto byte =
          static_cast<std::uint8_t>(std::stoi(line.substr(2 * column, 2), nullptr, 16));
      (attributes ? row[column].attribute : row[column].character) = byte;
    }
  }
  return true;
}

}  // namespace

int main() {
  zorabel::CellGrid cells{};
  if (!readHexRows(cells, false) || !readHexRows(cells, true)) {
    std::cerr << "render-frame: expected 25 rows of characters and 25 of attributes in hex\n";
    return 2;
  }
  zorabel::Picture picture;
  zorabel::renderCells(cells, zorabel::BlinkPhase::shown, picture);
  std::fwrite(picture.rgba.data(), 1, picture.rgba.size(), stdout);
  return 0;
}
