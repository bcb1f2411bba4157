/*
 * Renders small grids of cells into a Picture and reads the pixels back, as text shapes where a
 * glyph matters and as single colours elsewhere. The font is first checked against shapes written
 * out by hand; the renderer tests then use glyphPicture as their reference, so a font error shows
 * in the font tests. Blinking is tested in two parts: what each phase draws, and which phase a
 * given time falls in.
 */
#include "hosts/render/Renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "hosts/render/VgaFont.h"

namespace zorabel {
namespace {

// Leaves out the alpha byte, which has a test of its own.
struct Rgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Lets googletest print a mismatch as six hex digits; the buffer has room for these and the
// closing zero.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02X%02X%02X", c.red, c.green, c.blue);
  return out << hex;
}

constexpr Rgb rgb(std::uint32_t value) {
  // The narrowing casts drop the higher bits, so 0xAA5500 splits into AA, 55 and 00.
  return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value)};
}

Rgb pixelAt(const Picture& picture, int x, int y) {
  // Four bytes a pixel, row after row; the cast comes first so that the product is formed in
  // std::size_t.
  const std::size_t at = (static_cast<std::size_t>(y) * pictureWidth + x) * 4;
  return {picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2]};
}

// A glyph as text, one string per pixel row, '#' for a set pixel: failures show the shape.
std::vector<std::string> glyphPicture(std::uint8_t code) {
  std::vector<std::string> rows;
  for (const GlyphRow bits : vgaFont()[code]) {
    std::string row;
    for (int column = 0; column < glyphWidth; ++column) {
      // The leftmost pixel is the highest bit: with nine columns, column 0 is bit 8 and the ninth
      // column is bit 0.
      row += ((bits >> (glyphWidth - 1 - column)) & 1) != 0 ? '#' : '.';
    }
    rows.push_back(row);
  }
  return rows;
}

// The cell at (row, column), counted from 1, as it shows in the picture.
std::vector<std::string> cellPicture(const Picture& picture, int row, int column, Rgb ink) {
  std::vector<std::string> rows;
  for (int y = 0; y < glyphHeight; ++y) {
    std::string line;
    for (int x = 0; x < glyphWidth; ++x) {
      // The cell at row 13, column 40 begins at x = 39 * 9 = 351 and y = 12 * 16 = 192.
      const Rgb pixel =
          pixelAt(picture, (column - 1) * glyphWidth + x, (row - 1) * glyphHeight + y);
      // A dot means any colour but the ink, so a match does not prove the background; a test that
      // cares compares again with the background as ink.
      line += pixel == ink ? '#' : '.';
    }
    rows.push_back(line);
  }
  return rows;
}

// Turns the glyph's shape into the shape its background should have.
std::vector<std::string> inverted(std::vector<std::string> rows) {
  for (std::string& row : rows) {
    for (char& pixel : row) {
      pixel = pixel == '#' ? '.' : '#';
    }
  }
  return rows;
}

Picture rendered(const CellGrid& cells, BlinkPhase phase = BlinkPhase::shown) {
  Picture picture;
  renderCells(cells, phase, picture);
  return picture;
}

CellGrid gridWith(int row, int column, Cell cell) {
  CellGrid cells{};
  // Callers count from 1 and the array from 0. The remaining cells keep code 0 and attribute 0,
  // which draw as black.
  cells[row - 1][column - 1] = cell;
  return cells;
}

TEST(VgaFont, LettersAndBoxCharactersHaveTheAdaptersShapes) {
  const std::vector<std::string> letterA = {".........", ".........", "...#.....", "..###....",
                                            ".##.##...", "##...##..", "##...##..", "#######..",
                                            "##...##..", "##...##..", "##...##..", "##...##..",
                                            ".........", ".........", ".........", "........."};
  EXPECT_EQ(glyphPicture('A'), letterA);

  std::vector<std::string> horizontal(16, ".........");
  // All nine columns are set, the ninth being the repeated eighth, so neighbouring lines touch.
  horizontal[7] = "#########";
  EXPECT_EQ(glyphPicture(0xC4), horizontal);

  std::vector<std::string> topLeftCorner(16, ".........");
  // The line starts at the stem in column 3 and reaches the right edge; the stem runs on to the
  // bottom row to meet a cell below.
  topLeftCorner[7] = "...######";
  for (int y = 8; y < 16; ++y) {
    topLeftCorner[y] = "...##....";
  }
  EXPECT_EQ(glyphPicture(0xDA), topLeftCorner);

  EXPECT_EQ(glyphPicture(0xDB), std::vector<std::string>(16, "#########"));
  // Code 0 must be as blank as a space, because zeroed cells are what an empty grid consists of.
  EXPECT_EQ(glyphPicture(0), std::vector<std::string>(16, "........."));
  EXPECT_EQ(glyphPicture(' '), std::vector<std::string>(16, "........."));
}

// Codes 0xC0-0xDF repeat the eighth column so that lines join; all others leave the ninth
// blank, also where their eighth column is set (the shades, the smiling faces).
TEST(VgaFont, NinthColumnRepeatsTheEighthOnlyForLineDrawingCodes) {
  for (int code = 0; code < 256; ++code) {
    const bool repeats = code >= 0xC0 && code <= 0xDF;
    for (int y = 0; y < glyphHeight; ++y) {
      const GlyphRow bits = vgaFont()[code][y];
      // The ninth column is bit 0, so the eighth is bit 1.
      const int eighth = (bits >> 1) & 1;
      const int ninth = bits & 1;
      ASSERT_EQ(ninth, repeats ? eighth : 0) << "code " << code << " row " << y;
    }
  }
  // Columns eight and nine of a shade: the eighth is set, yet the ninth stays blank because 0xB0
  // lies below the repeating range.
  EXPECT_EQ(glyphPicture(0xB0)[0].substr(7), "#.");
  EXPECT_EQ(glyphPicture(0xB3)[0], "...##....");
}

TEST(Renderer, DrawsEachCellsGlyphInItsColoursAtItsPlace) {
  // The first cell, one in the middle and the last, to catch swapped or shifted coordinates.
  const struct { int row, column; } places[] = {{1, 1}, {13, 40}, {25, 80}};
  for (const auto& place : places) {
    SCOPED_TRACE(::testing::Message() << "cell " << place.row << "," << place.column);
    // Attribute 0x1E has 14, yellow, in its low four bits and 1, blue, in the three bits above.
    const Picture picture = rendered(gridWith(place.row, place.column, {'A', 0x1E}));
    EXPECT_EQ(cellPicture(picture, place.row, place.column, rgb(0xFFFF55)), glyphPicture('A'));
    EXPECT_EQ(cellPicture(picture, place.row, place.column, rgb(0x0000AA)),
              inverted(glyphPicture('A')))
        << "the background fills exactly the pixels the glyph leaves";
  }
}

// A host redraws only the rows that changed: the result is the whole new picture, and a row
// left out keeps its old pixels.
TEST(Renderer, RenderRowRedrawsOneRowAndLeavesTheOthers) {
  CellGrid before{};
  before[0][0] = {'A', 0x1E};
  before[12][39] = {'B', 0x4F};
  CellGrid after = before;
  after[0][0] = {'C', 0x70};
  after[12][39] = {'D', 0x02};
  Picture picture = rendered(before);
  // renderRow counts rows from 0 and cellPicture from 1, so its row 12 is row 13 in the checks.
  renderRow(after, 0, BlinkPhase::shown, picture);
  EXPECT_EQ(cellPicture(picture, 1, 1, rgb(0x000000)), glyphPicture('C')) << "the row redrawn";
  EXPECT_EQ(cellPicture(picture, 13, 40, rgb(0xFFFFFF)), glyphPicture('B')) << "a row left out";
  renderRow(after, 12, BlinkPhase::shown, picture);
  // Once both changed rows are redrawn, the buffer must equal a full rendering byte for byte.
  EXPECT_EQ(picture.rgba, rendered(after).rgba);
}

TEST(Renderer, BoxLinesJoinAcrossCells) {
  CellGrid cells{};
  cells[0][0] = {0xDA, 7};
  cells[0][1] = {0xC4, 7};
  const Picture picture = rendered(cells);
  // Starts at column 3, where the corner's line begins, and crosses the cell border between x = 8
  // and x = 9 without a gap.
  for (int x = 3; x < 2 * glyphWidth; ++x) {
    EXPECT_EQ(pixelAt(picture, x, 7), rgb(0xAAAAAA)) << "x " << x;
  }
}

TEST(Renderer, EveryPixelIsOpaqueAndAnEmptyScreenIsBlack) {
  const Picture picture = rendered(CellGrid{});
  for (std::size_t at = 0; at < picture.rgba.size(); at += 4) {
    ASSERT_EQ(picture.rgba[at + 3], 0xFF) << "pixel " << at / 4;
  }
  EXPECT_EQ(pixelAt(picture, 0, 0), rgb(0));
  EXPECT_EQ(pixelAt(picture, pictureWidth - 1, pictureHeight - 1), rgb(0));
}

TEST(Renderer, ShowsTheSixteenColoursOfTheColourAdapter) {
  const std::uint32_t palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                     0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                     0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(::testing::Message() << "colour " << colour);
    const auto foreground = static_cast<std::uint8_t>(colour);
    // Code 0xDB fills its whole cell, so the sampled pixel has the foreground colour; the blank
    // further down shows the background at the same place.
    EXPECT_EQ(pixelAt(rendered(gridWith(1, 1, {0xDB, foreground})), 4, 8), rgb(palette[colour]));
    // Backgrounds have three bits: the fourth is the blink bit.
    const auto background = static_cast<std::uint8_t>((colour & 7) << 4);
    // Colour 12, for example, keeps its low bits 4, giving attribute 0x40 and the dark red
    // 0xAA0000.
    EXPECT_EQ(pixelAt(rendered(gridWith(1, 1, {' ', background})), 4, 8), rgb(palette[colour & 7]));
  }
}

TEST(Renderer, BlinkingCellsLoseTheirForegroundInTheHiddenPhase) {
  CellGrid cells{};
  // The parts make 0x9E: bit 7 for blinking, 1 for the background, 14 for the foreground.
  cells[0][0] = {'A', 0x80 | 0x10 | 14};   // blinking yellow on blue
  cells[0][1] = {'A', 0x10 | 14};          // the same, steady
  cells[0][2] = {0xDB, 0x80 | 0x70 | 15};  // blinking white on light grey
  const Picture shown = rendered(cells, BlinkPhase::shown);
  const Picture hidden = rendered(cells, BlinkPhase::hidden);
  const Rgb yellow = rgb(0xFFFF55);
  const std::vector<std::string> blank(16, ".........");

  EXPECT_EQ(cellPicture(shown, 1, 1, yellow), glyphPicture('A'));
  EXPECT_EQ(cellPicture(hidden, 1, 1, yellow), blank);
  // Besides the yellow being gone, all of the cell must be background, not black.
  EXPECT_EQ(cellPicture(hidden, 1, 1, rgb(0x0000AA)), std::vector<std::string>(16, "#########"));
  EXPECT_EQ(cellPicture(hidden, 1, 2, yellow), glyphPicture('A'));
  // The third cell begins at x = 18. Its full block is white while shown and gives way to the grey
  // background when hidden.
  EXPECT_EQ(pixelAt(shown, 2 * glyphWidth + 4, 8), rgb(0xFFFFFF));
  EXPECT_EQ(pixelAt(hidden, 2 * glyphWidth + 4, 8), rgb(0xAAAAAA));
}

TEST(Renderer, AnyCellBlinksLooksAtBitSevenOfEveryCell) {
  EXPECT_FALSE(anyCellBlinks(CellGrid{}));
  // 0x7F sets every bit except the blink bit, so no combination of colours may count as blinking.
  EXPECT_FALSE(anyCellBlinks(gridWith(25, 80, {'x', 0x7F})));
  // The last cell of the grid, reached only by a scan that covers all of it.
  EXPECT_TRUE(anyCellBlinks(gridWith(25, 80, {'x', 0x80})));
  // A blank shows no change when it blinks, yet its attribute alone decides.
  EXPECT_TRUE(anyCellBlinks(gridWith(1, 1, {' ', 0x8F})));
}

TEST(Renderer, BlinkPhaseAlternatesAtTheAdaptersRate) {
  using std::chrono::microseconds;
  // A phase lasts 228,290 microseconds. The last microsecond of one has 1 left, the next instant
  // starts a full phase, and 456,580 is back to shown. A time below zero belongs to the first
  // shown phase, so at -10 the wait is the full length plus 10.
  const struct {
    microseconds at;
    BlinkPhase phase;
    microseconds untilChange;
  } cases[] = {
      {microseconds{0}, BlinkPhase::shown, blinkPhaseLength},
      {microseconds{228'289}, BlinkPhase::shown, microseconds{1}},
      {microseconds{228'290}, BlinkPhase::hidden, blinkPhaseLength},
      {microseconds{456'579}, BlinkPhase::hidden, microseconds{1}},
      {microseconds{456'580}, BlinkPhase::shown, blinkPhaseLength},
      {microseconds{-10}, BlinkPhase::shown, blinkPhaseLength + microseconds{10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at.count() << " us");
    EXPECT_EQ(blinkPhaseAt(c.at), c.phase);
    EXPECT_EQ(untilBlinkChange(c.at), c.untilChange);
  }
}

}  // namespace
}  // namespace zorabel
