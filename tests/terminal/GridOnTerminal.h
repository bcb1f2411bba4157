// Whether a terminal's cells show a cell grid at its top left, and nothing beyond it.
#pragma once

#include <gtest/gtest.h>
#include <vterm.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "console/Cell.h"
#include "console/Cp437.h"
#include "hosts/terminal/ScreenWriter.h"
#include "tests/terminal/EmulatedTerminal.h"

namespace zorabel::testing {

// Cells as some terminal shows them, rows and columns from 1.
struct ShownCells {
  // The size is the terminal's, not the grid's, and the function is asked only for positions
  // within it.
  int rows = 0;
  int columns = 0;
  std::function<VTermCell(int row, int column)> cell;
};

// The function holds a reference to the terminal, which therefore has to outlive the returned
// value.
inline ShownCells cellsOf(const EmulatedTerminal& terminal) {
  return {terminal.rows(), terminal.columns(),
          [&terminal](int row, int column) { return terminal.cell(row, column); }};
}

// Says whether a terminal colour is the given PC colour, 0 to 15, as the mode would send it. The
// kind of colour must fit as well: an RGB value does not pass for a palette entry, nor the
// reverse.
inline bool colourIs(const VTermColor& colour, int pcColour, ColourMode mode) {
  // The PC has blue in bit 0 and red in bit 2, the terminal palette the other way round, so 1
  // (blue) becomes 4 and 6 (brown) becomes 3.
  static constexpr std::array<int, 8> terminalColourOf = {0, 4, 2, 6, 1, 5, 3, 7};
  static constexpr std::array<std::uint32_t, 16> cga = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  if (mode == ColourMode::direct) {
    if (!VTERM_COLOR_IS_RGB(&colour))
      return false;
    const std::uint32_t rgb = cga[pcColour];
    return colour.rgb.red == (rgb >> 16) && colour.rgb.green == ((rgb >> 8) & 0xff) &&
           colour.rgb.blue == (rgb & 0xff);
  }
  if (!VTERM_COLOR_IS_INDEXED(&colour))
    return false;
  // Light red, 12, is entry 1 + 8 = 9 with sixteen colours; with eight the upper half folds onto
  // the lower and it is entry 1.
  const int bright = mode == ColourMode::sixteen && pcColour >= 8 ? 8 : 0;
  return colour.indexed.idx == terminalColourOf[pcColour & 7] + bright;
}

// Why the shown cell does not show the grid cell, or nothing when it does.
inline std::string mismatch(const VTermCell& shown, Cell cell, const TerminalFeatures& features) {
  // The attribute byte holds the foreground in bits 0 to 3, the background in bits 4 to 6 and
  // blinking in bit 7: 0x9E is blinking yellow (14) on blue (1).
  const int foreground = cell.attribute & 15;
  const int background = (cell.attribute >> 4) & 7;
  const ColourMode mode = features.colours;
  // Without colours, reverse video stands for every background other than black, and which one it
  // was is not checked.
  if (mode == ColourMode::none) {
    if (shown.reverse != (background != 0))
      return "reverse";
  } else if (!colourIs(shown.background, background, mode)) {
    return "background";
  }
  // The background has been compared by now. A blank has no glyph to colour, so its foreground,
  // bold and blink are left out; character 0 is a cell holding no text.
  if (ScreenWriter::isBlank(cell.character))
    return shown.character == 0 || shown.character == ' ' ? "" : "not blank";
  const char32_t glyph = features.glyphs == GlyphMode::utf8
                             ? cp437ToUnicode(cell.character)
                             : static_cast<char32_t>(asciiStandIn(cell.character));
  if (shown.character != glyph)
    return "character";
  if (shown.blink != ((cell.attribute & 128) != 0))
    return "blink";
  // These modes carry brightness in the colour itself, so bold must stay off. In the others bold
  // is the brightness: with eight colours yellow, 14, is bold plus colour 6.
  if (mode == ColourMode::sixteen || mode == ColourMode::direct) {
    if (!colourIs(shown.foreground, foreground, mode))
      return "foreground";
    if (shown.bold)
      return "bold";
  } else {
    if (shown.bold != (foreground >= 8))
      return "bold";
    if (mode == ColourMode::eight && !colourIs(shown.foreground, foreground & 7, mode))
      return "foreground";
  }
  return "";
}

// A cell painted black on purpose fails here, however alike it looks, because its background is
// not marked as the default.
inline bool blankInDefaultColours(const VTermCell& cell) {
  return (cell.character == 0 || cell.character == ' ') &&
         VTERM_COLOR_IS_DEFAULT_BG(&cell.background) && !cell.reverse;
}

// For failure messages only: characters beyond ASCII become question marks, so each column keeps
// its place.
inline std::string rowText(const ShownCells& shown, int row) {
  std::string text;
  for (int c = 1; c <= shown.columns; ++c) {
    const char32_t ch = shown.cell(row, c).character;
    text += ch == 0 ? ' ' : ch < 128 ? static_cast<char>(ch) : '?';
  }
  return text;
}

// A blank on black, which the last screen leaves in the terminal's own colours from the
// cursor's row down.
inline bool blankOnBlack(Cell cell) {
  return ScreenWriter::isBlank(cell.character) && (cell.attribute & 0x70) == 0;
}

// The grid exact at the top left, as far as the terminal reaches, and every cell beyond it
// blank in the terminal's own colours; from grid row `ownColoursFrom` on, so are the blanks
// on black.
inline ::testing::AssertionResult showsGrid(const ShownCells& shown, const CellGrid& grid,
                                            const TerminalFeatures& features,
                                            int ownColoursFrom = screenRows + 1) {
  // Walks the terminal's cells, not the grid's. A larger terminal has its surplus checked for
  // blanks; on a smaller one the grid cells cut off are not compared.
  for (int r = 1; r <= shown.rows; ++r) {
    for (int c = 1; c <= shown.columns; ++c) {
      const VTermCell at = shown.cell(r, c);
      if (r > screenRows || c > screenColumns) {
        if (!blankInDefaultColours(at)) {
          return ::testing::AssertionFailure() << "not blank outside the grid at (" << r << ", "
                                               << c << ")\nrow shows: " << rowText(shown, r);
        }
        continue;
      }
      const Cell cell = grid[r - 1][c - 1];
      // Has to come before mismatch, which would want black as a painted background. With the
      // default for ownColoursFrom no grid row gets this far.
      if (r >= ownColoursFrom && blankOnBlack(cell)) {
        if (!blankInDefaultColours(at)) {
          return ::testing::AssertionFailure()
                 << "not in the terminal's own colours at (" << r << ", " << c
                 << ")\nrow shows: " << rowText(shown, r);
        }
        continue;
      }
      const std::string why = mismatch(at, cell, features);
      if (!why.empty()) {
        // The braces turn character and attribute into int, so they print as numbers and not as
        // raw bytes.
        return ::testing::AssertionFailure()
               << why << " differs at (" << r << ", " << c << "): want character "
               << int{cell.character} << " attribute " << int{cell.attribute}
               << "\nrow shows: " << rowText(shown, r);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult showsGrid(const EmulatedTerminal& terminal, const CellGrid& grid,
                                            const TerminalFeatures& features,
                                            int ownColoursFrom = screenRows + 1) {
  return showsGrid(cellsOf(terminal), grid, features, ownColoursFrom);
}

}  // namespace zorabel::testing
