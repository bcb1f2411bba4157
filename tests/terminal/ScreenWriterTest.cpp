/*
 * Checks the writer's bytes in two ways: by feeding them to an emulated terminal and comparing
 * what it shows with the wanted grid, and by measuring or matching the bytes themselves. The
 * terminal tests run over combinations of features and sizes, and start with foreign text on the
 * screen so that anything not overwritten or erased is noticed. A ShownScreen carries what the
 * terminal is taken to show from one update into the next, so updates must be fed in the order
 * they were made.
 */
#include "hosts/terminal/ScreenWriter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <tuple>

#include "tests/support/ScreenText.h"
#include "tests/terminal/EmulatedTerminal.h"
#include "tests/terminal/GridOnTerminal.h"
#include "tests/terminal/ScreenMaker.h"

namespace zorabel {
namespace {

using testing::EmulatedTerminal;
using testing::ScreenMaker;
using testing::showsGrid;

// The name serves twice: printed when a test fails, and turned into part of the test's name by
// caseName, so it must be unique in featureSets.
struct Case {
  const char* name;
  TerminalFeatures features;
};

// GoogleTest finds this by argument lookup and prints the name instead of the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.name;
}

// Starts from the default features and lets the caller alter a few. A plain function pointer is
// enough because the lambdas passed capture nothing.
TerminalFeatures with(void (*change)(TerminalFeatures&)) {
  TerminalFeatures features;
  change(features);
  return features;
}

const Case featureSets[] = {
    {"sixteen colours, everything", TerminalFeatures{}},
    {"eight colours", with([](TerminalFeatures& f) { f.colours = ColourMode::eight; })},
    {"direct colour", with([](TerminalFeatures& f) { f.colours = ColourMode::direct; })},
    {"no colour", with([](TerminalFeatures& f) { f.colours = ColourMode::none; })},
    {"ascii glyphs", with([](TerminalFeatures& f) { f.glyphs = GlyphMode::ascii; })},
    {"no back colour erase", with([](TerminalFeatures& f) { f.backColourErase = false; })},
    {"no erase characters", with([](TerminalFeatures& f) { f.eraseCharacters = false; })},
    {"multiplexer", with([](TerminalFeatures& f) {  // what tmux's own terminfo entry offers
       f.backColourErase = false;
       f.eraseCharacters = false;
       f.repeatCharacter = false;
     })},
    {"no scroll region", with([](TerminalFeatures& f) { f.scrollRegion = false; })},
    {"bare", with([](TerminalFeatures& f) {
       // scrollRegion keeps its default here, so the writer meets a region without the scroll
       // commands.
       f.scrollUpDown = false;
       f.repeatCharacter = false;
       f.columnAddress = false;
       f.rowAddress = false;
     })},
    {"no deferred wrap", with([](TerminalFeatures& f) { f.deferredWrap = false; })},
    {"synchronized output", with([](TerminalFeatures& f) { f.synchronizedOutput = true; })},
};

// 24 rows: a terminal a row short, which the host gives the grid with one row left out.
const TerminalSize terminalSizes[] = {{25, 80},  {40, 80}, {25, 81}, {40, 120},
                                      {60, 200}, {24, 80}, {24, 120}};

// Twelve feature sets by seven sizes give 84 runs of the test.
class ScreenWriterOnTerminal : public ::testing::TestWithParam<std::tuple<Case, TerminalSize>> {};

TEST_P(ScreenWriterOnTerminal, EveryUpdateLeavesTheTerminalShowingTheNewGrid) {
  const auto& [featureSet, size] = GetParam();
  const TerminalFeatures& features = featureSet.features;
  const ScreenWriter writer(features);
  EmulatedTerminal terminal(size.rows, size.columns);
  // Turns automatic wrapping off in the emulator, so that it behaves unlike a terminal with
  // deferred wrap, as the features say.
  if (!features.deferredWrap)
    terminal.feed("\x1b[?7l");
  // Left over from before, inside the grid's area and beyond it.
  terminal.feed("\x1b[44mleft over\x1b[30;100Hand here\x1b[25;81H+\x1b[m");
  ScreenMaker maker(7);
  ShownScreen shown;
  shown.size = size;
  std::string bytes;  // reused, as the host reuses it
  // Told which rows changed, the writer writes just what it writes when it compares them all.
  ShownScreen toldRows = shown;
  std::string toldRowsBytes;
  CellGrid grid = maker.grid();
  // In step 0 the two grids are equal, so no row counts as changed; the bytes must match all the
  // same, though nothing has been drawn yet.
  CellGrid previous = grid;
  for (int step = 0; step < 400; ++step) {
    writer.update(shown, grid, bytes);
    writer.update(toldRows, grid, toldRowsBytes, rowsDiffering(previous, grid));
    // Compared before anything is fed: as both byte strings are equal, one terminal serves for
    // both.
    ASSERT_EQ(toldRowsBytes, bytes) << "told the changed rows, step " << step;
    terminal.feed(bytes);
    ASSERT_TRUE(showsGrid(terminal, grid, features)) << "after step " << step;
    // Must be copied before the change, which alters grid in place; otherwise no row would ever
    // differ.
    previous = grid;
    maker.change(grid);
  }
}

// GoogleTest takes only letters, digits and underscores in a name, and no name twice. "no colour"
// on 24 rows of 80 columns becomes "no_colour_80x24".
std::string caseName(const ::testing::TestParamInfo<std::tuple<Case, TerminalSize>>& param) {
  std::string name = std::get<0>(param.param).name;
  for (char& c : name) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char may
    // hold.
    if (!std::isalnum(static_cast<unsigned char>(c)))
      c = '_';
  }
  const TerminalSize size = std::get<1>(param.param);
  return name + "_" + std::to_string(size.columns) + "x" + std::to_string(size.rows);
}

INSTANTIATE_TEST_SUITE_P(Features, ScreenWriterOnTerminal,
                         ::testing::Combine(::testing::ValuesIn(featureSets),
                                            ::testing::ValuesIn(terminalSizes)),
                         caseName);

CellGrid textScreen(int firstLine) {
  CellGrid grid;
  for (auto& row : grid)
    row.fill(Cell{' ', 7});
  for (int r = 3; r <= 22; ++r) {
    const std::string text = "Line " + std::to_string(firstLine + r) + " of a readable book text";
    for (std::size_t c = 0; c < text.size(); ++c) {
      grid[r - 1][c].character = static_cast<std::uint8_t>(text[c]);
    }
  }
  return grid;
}

// The state after drawing the grid on an unknown screen; the bytes are dropped, as these tests
// look only at the next update.
ShownScreen showing(const ScreenWriter& writer, const CellGrid& grid) {
  return writer.update(ShownScreen{}, grid).shown;
}

TEST(ScreenWriter, SameGridWritesNothing) {
  const ScreenWriter writer(TerminalFeatures{});
  const CellGrid grid = textScreen(0);
  EXPECT_EQ(writer.update(showing(writer, grid), grid).bytes, "");
}

TEST(ScreenWriter, UnknownScreenIsClearedEvenForABlankGrid) {
  const ScreenWriter writer(TerminalFeatures{});
  EmulatedTerminal terminal;
  terminal.feed("left over from before");
  CellGrid blank;
  for (auto& row : blank)
    row.fill(Cell{' ', 7});
  // If the writer took an unknown screen for a blank one, it would write nothing and the old text
  // would remain.
  terminal.feed(writer.update(ShownScreen{}, blank).bytes);
  EXPECT_TRUE(showsGrid(terminal, blank, TerminalFeatures{}));
}

TEST(ScreenWriter, OneChangedCellIsAMoveAndACharacter) {
  const ScreenWriter writer(TerminalFeatures{});
  CellGrid grid = textScreen(0);
  const ShownScreen shown = showing(writer, grid);
  grid[9][39].character = 'X';
  // Escape sequences count from 1, so grid[9][39] is row 10, column 40. The attribute is
  // unchanged, so no colour sequence is expected.
  EXPECT_EQ(writer.update(shown, grid).bytes, "\x1b[10;40HX");
}

TEST(ScreenWriter, BandMovedByALineScrollsAndWritesOnlyTheNewRow) {
  const ScreenWriter writer(TerminalFeatures{});
  const ShownScreen shown = showing(writer, textScreen(0));
  const CellGrid next = textScreen(1);
  const std::string bytes = writer.update(shown, next).bytes;
  EXPECT_NE(bytes.find("\x1b[3;22r"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\x1b[S"), std::string::npos) << bytes;
  EXPECT_LT(bytes.size(), 50u) << bytes;
}

TEST(ScreenWriter, FullRowsFollowOneAnotherWithoutMoves) {
  const ScreenWriter writer(TerminalFeatures{});
  CellGrid blank;
  for (auto& row : blank)
    row.fill(Cell{' ', 7});
  CellGrid next = blank;
  for (int r = 3; r <= 5; ++r) {
    for (int c = 0; c < screenColumns; ++c)
      next[r - 1][c].character = static_cast<std::uint8_t>('a' + (r + c) % 26);
  }
  const std::string bytes = writer.update(showing(writer, blank), next).bytes;
  // The limit is 4 + 240 = 244 bytes: one move to row 3 and the characters, with no room for a
  // second move.
  EXPECT_LE(bytes.size(), std::string("\x1b[3H").size() + 3 * 80) << bytes;
}

TEST(ScreenWriter, HighlightMovesWithColourChangesOnly) {
  const ScreenWriter writer(TerminalFeatures{});
  CellGrid grid = textScreen(0);
  for (auto& cell : grid[2])
    cell.attribute = 0x70;
  const ShownScreen shown = showing(writer, grid);
  for (auto& cell : grid[2])
    cell.attribute = 0x07;
  for (auto& cell : grid[3])
    cell.attribute = 0x70;
  // The limit is 2 * 30 + 40 = 100 bytes, so writing out all 160 cells of both rows would fail.
  const std::string bytes = writer.update(shown, grid).bytes;
  // Two rows of text, their trailing blanks erased, and a few short controls.
  EXPECT_LT(bytes.size(), 2 * std::string("Line 3 of a readable book text").size() + 40) << bytes;
}

// The writer compares cells by their bits where the colours allow it: this is what makes
// that the same as comparing how they look.
TEST(ScreenWriter, WithColoursCellsLookAlikeExactlyAsTheirBitsSay) {
  const std::uint8_t characters[] = {'A', 'b', ' ', 0, 255};
  for (const ColourMode mode : {ColourMode::eight, ColourMode::sixteen, ColourMode::direct}) {
    TerminalFeatures features;
    features.colours = mode;
    const ScreenWriter writer(features);
    ASSERT_TRUE(writer.looksFollowBits());
    for (const std::uint8_t c : characters) {
      for (const std::uint8_t d : characters) {
        // An int, since an eight-bit counter would wrap after 255 and never end the loop.
        for (int a = 0; a < 256; ++a) {
          for (int b = 0; b < 256; ++b) {
            const Cell one{c, static_cast<std::uint8_t>(a)};
            const Cell other{d, static_cast<std::uint8_t>(b)};
            const bool blanks = ScreenWriter::isBlank(c) && ScreenWriter::isBlank(d);
            // Blanks show only their background, bits 4 to 6. So 0x07 and 0x0E are alike on blanks
            // (xor 0x09, masked 0), while 0x07 and 0x17 are not (masked 0x10).
            const bool alike = one == other || (blanks && ((a ^ b) & 0x70) == 0);
            ASSERT_EQ(writer.cellKey(one) == writer.cellKey(other), alike)
                << int(mode) << ' ' << int(c) << '/' << a << ' ' << int(d) << '/' << b;
          }
        }
      }
    }
  }
  // Without colours the bits no longer settle how a cell looks, and the writer must say so.
  TerminalFeatures plain;
  plain.colours = ColourMode::none;
  EXPECT_FALSE(ScreenWriter(plain).looksFollowBits());
}

class PaintRowsOnTerminal : public ::testing::TestWithParam<std::tuple<Case, TerminalSize>> {};

// Rows that end in blanks of several backgrounds, so that every way of erasing a tail is used.
TEST_P(PaintRowsOnTerminal, ShowsTheGridFromTheCursorDownAsFarAsTheTerminalReaches) {
  const auto& [featureSet, size] = GetParam();
  const ScreenWriter writer(featureSet.features);
  EmulatedTerminal terminal(size.rows, size.columns);
  if (!featureSet.features.deferredWrap)
    terminal.feed("\x1b[?7l");
  // Ends by resetting the colours and sending the cursor home, because paintRows paints from the
  // cursor down.
  terminal.feed("\x1b[44mleft over\x1b[1;85Hand here\x1b[9;70Hand there\x1b[m\x1b[H");
  CellGrid grid = textScreen(0);
  grid[0].fill(Cell{' ', 0x17});
  grid[0][11].character = 'Z';
  grid[3].fill(Cell{' ', 0x70});
  grid[3][5].character = 'h';
  // The last column, where a wrong idea of wrapping would displace the rows below.
  grid[7][79] = Cell{'!', 0x4E};
  grid[24][0] = Cell{'[', 0x04};
  terminal.feed(writer.paintRows(grid, size));
  EXPECT_TRUE(showsGrid(terminal, grid, featureSet.features));
}

// From the cursor's row down the shell writes next: the blanks on black there take the
// terminal's own colours (a light terminal's prompt row stays light), all else is exact.
TEST_P(PaintRowsOnTerminal, LeavesBlanksOnBlackInTheTerminalsOwnColoursFromTheGivenRow) {
  const auto& [featureSet, size] = GetParam();
  const ScreenWriter writer(featureSet.features);
  EmulatedTerminal terminal(size.rows, size.columns);
  if (!featureSet.features.deferredWrap)
    terminal.feed("\x1b[?7l");
  // Row 12 gets old text that must vanish even where its blanks take the terminal's own colours.
  terminal.feed("\x1b[44mleft over\x1b[1;85Hand here\x1b[12;70Hand there\x1b[m\x1b[H");
  CellGrid grid = textScreen(0);
  grid[8][79] = Cell{'!', 0x4E};
  for (int c = 3; c < 6; ++c)
    grid[11][c] = Cell{' ', 0x40};  // red blanks stay red
  grid[13].fill(Cell{' ', 0x17});
  grid[24][0] = Cell{'[', 0x04};
  constexpr int cursorRow = 9;
  // The check below gets the same row, so that it allows the terminal's own colours just where the
  // writer was told to leave them.
  terminal.feed(writer.paintRows(grid, size, cursorRow));
  EXPECT_TRUE(showsGrid(terminal, grid, featureSet.features, cursorRow));
}

// The sizes fit the grid exactly, exceed it, and fall short of it: 20 by 60 cuts off the last five
// rows and twenty columns.
INSTANTIATE_TEST_SUITE_P(Features, PaintRowsOnTerminal,
                         ::testing::Combine(::testing::ValuesIn(featureSets),
                                            ::testing::Values(TerminalSize{25, 80},
                                                              TerminalSize{40, 120},
                                                              TerminalSize{20, 60})),
                         caseName);

}  // namespace
}  // namespace zorabel
