// Printable views of the screen model, so a failing test shows what the screen held.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "console/Cell.h"

namespace zorabel {

// Row `row` (from 1) as characters, code 0 shown as '.'.
inline std::string rowChars(const CellGrid& cells, int row) {
  std::string text;
  for (const Cell& cell : cells[static_cast<std::size_t>(row - 1)]) {
    text += cell.character == 0 ? '.' : static_cast<char>(cell.character);
  }
  return text;
}

inline std::string rowChars(const Frame& frame, int row) {
  return rowChars(frame.cells, row);
}

inline std::uint8_t attributeAt(const Frame& frame, int row, int column) {
  return frame.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)]
      .attribute;
}

// True when columns `from` to `to` of `row` all carry `attribute`.
inline bool rowAttributes(const Frame& frame, int row, int from, int to, std::uint8_t attribute) {
  for (int column = from; column <= to; ++column) {
    if (attributeAt(frame, row, column) != attribute)
      return false;
  }
  return true;
}

// Rows whose cells differ, bit 0 for row 1.
inline std::uint32_t rowsDiffering(const CellGrid& before, const CellGrid& after) {
  std::uint32_t rows = 0;
  for (int r = 0; r < screenRows; ++r) {
    if (before[r] != after[r])
      rows |= 1u << r;
  }
  return rows;
}

inline std::string padded(std::string text, std::size_t width = 80) {
  text.resize(width, ' ');
  return text;
}

inline std::ostream& operator<<(std::ostream& out, const Position& p) {
  return out << "(" << p.row << ", " << p.column << ")";
}

inline std::ostream& operator<<(std::ostream& out, const Viewport& v) {
  return out << "rows " << v.top << " to " << v.bottom;
}

}  // namespace zorabel
