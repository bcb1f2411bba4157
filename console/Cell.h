// The cells of the 80x25 colour text screen, as the display adapter holds them.
#pragma once

#include <array>
#include <cstdint>

namespace zorabel {

inline constexpr int screenRows = 25;
inline constexpr int screenColumns = 80;

// A character code (code page 437) and an attribute byte: background * 16 + foreground,
// plus 128 for blink.
struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

using CellRow = std::array<Cell, screenColumns>;
using CellGrid = std::array<CellRow, screenRows>;  // [row - 1][column - 1]

// Rows and columns count from 1. Column 81 means "past the right edge".
struct Position {
  int row = 1;
  int column = 1;
  friend bool operator==(const Position&, const Position&) = default;
};

struct Viewport {
  int top = 1;
  int bottom = 24;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};

// What a host shows: the cells and where the (hidden) cursor stands.
struct Frame {
  CellGrid cells{};
  Position cursor{};
  Viewport viewport{};
};

}  // namespace zorabel
