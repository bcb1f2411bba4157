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

inline constexpr std::uint32_t allRows = (1u << screenRows) - 1;

// What a host shows: the cells and where the (hidden) cursor stands.
struct Frame {
  CellGrid cells{};
  Position cursor{};
  Viewport viewport{};
  // The rows that may differ from this frame as it was last presented, bit 0 for row 1; a
  // clear bit is a promise, a set one only a maybe. A host may compare only these.
  std::uint32_t changedRows = allRows;
};

}  // namespace zorabel
