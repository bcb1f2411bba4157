/*
 * Checks a text screen of 25 rows and 80 columns through its cursor, cells, attributes and record
 * of changed rows. Most tests place the cursor, print, then read the cells back and the cursor
 * with them. A viewport limits which rows scroll, and a full row leaves the cursor at column 81
 * with the move to the next row still pending. The last test writes at random and checks that no
 * changed row goes unreported. Rows and columns count from 1 in calls, while cells are indexed
 * from 0.
 */
#include "console/TextScreen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/Failure.h"
#include "tests/support/ScreenText.h"

namespace zorabel {
namespace {

// Returns the code of a thrown Failure, or a value-initialised code when nothing is thrown.
// Exceptions of other types pass through to the test.
FailureCode failureOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const Failure& failure) {
    return failure.code();
  }
  return FailureCode{};
}

TEST(TextScreen, EightyColumnsAtRowEndFitAndLineEndMovesOneRow) {
  TextScreen screen;
  screen.setViewport(3, 24);
  screen.locate(22, 1);
  screen.printLine(std::string(80, 'x'));
  // The pending move after column 80 and the line end count as one move. Taken separately they
  // would put the cursor on row 24.
  EXPECT_EQ(screen.cursor(), (Position{23, 1}));
  EXPECT_EQ(rowChars(screen.frame(), 22), std::string(80, 'x'));
  EXPECT_EQ(rowChars(screen.frame(), 23), std::string(80, ' '));
}

TEST(TextScreen, PrintToColumnEightyLeavesTheMovePending) {
  TextScreen screen;
  screen.locate(1, 1);
  screen.print(std::string(80, 'a'));
  // Column 81 stands for a full row whose move has not happened yet. Locate drops the pending
  // move, while the next printed character carries it out.
  EXPECT_EQ(screen.cursor(), (Position{1, 81}));
  screen.locate(1, 1);
  EXPECT_EQ(screen.cursor(), (Position{1, 1}));
  screen.print(std::string(80, 'b'));
  screen.print("c");
  EXPECT_EQ(rowChars(screen.frame(), 2).substr(0, 1), "c");
  EXPECT_EQ(screen.cursor(), (Position{2, 2}));
}

TEST(TextScreen, LineEndAtViewportBottomScrollsOnlyTheViewport) {
  TextScreen screen;
  screen.clearScreen();
  // Row r starts with the letter 'A' + r - 1, so row 3 holds C and row 24 holds X. This is done
  // before the viewport is set, because rows 1 and 2 could not be located afterwards.
  for (int row = 1; row <= 24; ++row) {
    screen.locate(row, 1);
    screen.print(std::string(1, static_cast<char>('A' + row - 1)));
  }
  screen.locate(25, 1);
  screen.print("Z");
  screen.setViewport(3, 24);
  screen.setColor(7, 1);
  screen.locate(24, 1);
  screen.printLine("");
  EXPECT_EQ(rowChars(screen.frame(), 1)[0], 'A');
  EXPECT_EQ(rowChars(screen.frame(), 2)[0], 'B');
  // Row 3 now has row 4's letter and row 23 has row 24's, so the viewport moved up by exactly one
  // row.
  EXPECT_EQ(rowChars(screen.frame(), 3)[0], 'D');
  EXPECT_EQ(rowChars(screen.frame(), 23)[0], 'X');
  EXPECT_EQ(rowChars(screen.frame(), 24), std::string(80, ' '));
  EXPECT_TRUE(rowAttributes(screen.frame(), 24, 1, 80, 0x17)) << "freed row takes the colours";
  EXPECT_EQ(rowChars(screen.frame(), 25)[0], 'Z');
  EXPECT_EQ(screen.cursor(), (Position{24, 1}));
}

// With row 25 inside the viewport, a line end on row 24 just moves down. If it scrolled, a copy of
// the text would turn up on row 23.
TEST(TextScreen, RowTwentyFourRewrittenInPlaceWhenViewportIsWholeScreen) {
  TextScreen screen;
  screen.resetViewport();
  for (int pass = 0; pass < 3; ++pass) {
    screen.locate(24, 1);
    screen.printLine("PLEASE WAIT");
    EXPECT_EQ(screen.cursor(), (Position{25, 1}));
  }
  EXPECT_EQ(rowChars(screen.frame(), 24).substr(0, 11), "PLEASE WAIT");
  EXPECT_EQ(rowChars(screen.frame(), 23), std::string(80, ' '));
}

TEST(TextScreen, ColoursGiveAttributes) {
  struct Case {
    int foreground;
    std::optional<int> background;
    std::uint8_t attribute;
  };
  // One screen serves all the cases, so their order matters: the second gives no background and
  // keeps the 1 set by the first, making 16 + 7 = 23. A foreground above 15 sets the top bit, so
  // 23 on 0 is 128 + 7 = 135. Background 9 counts as 9 - 8 = 1, making 16 + 15 = 31.
  const Case cases[] = {
      {0, 1, 16},  {7, std::nullopt, 23}, {4, 0, 4},    {7, 0, 7},
      {0, 7, 112}, {14, 0, 14},           {23, 0, 135}, {15, 9, 31},
  };
  TextScreen screen;
  for (const Case& c : cases) {
    screen.setColor(c.foreground, c.background);
    EXPECT_EQ(screen.attribute(), c.attribute) << c.foreground;
  }
}

TEST(TextScreen, ClearViewportLeavesRowsOutside) {
  TextScreen screen;
  screen.clearScreen();
  // Row 1 has to be written before the viewport is set, since it cannot be located once it lies
  // above the viewport.
  screen.locate(1, 1);
  screen.print("top");
  screen.locate(25, 1);
  screen.print("hint");
  screen.setViewport(3, 24);
  screen.locate(10, 5);
  screen.print("middle");
  screen.clearViewport();
  EXPECT_EQ(rowChars(screen.frame(), 1).substr(0, 3), "top");
  EXPECT_EQ(rowChars(screen.frame(), 25).substr(0, 4), "hint");
  EXPECT_EQ(rowChars(screen.frame(), 10), std::string(80, ' '));
  EXPECT_EQ(screen.cursor(), (Position{3, 1}));
}

TEST(TextScreen, NumberFormat) {
  struct Case {
    std::int16_t value;
    std::string written;
  };
  // The sign has a place of its own, blank for zero and positive numbers, and a blank follows the
  // digits. The last case is the lowest 16-bit value.
  const Case cases[] = {{0, " 0 "}, {3, " 3 "}, {10, " 10 "}, {-5, "-5 "}, {-32768, "-32768 "}};
  for (const Case& c : cases) {
    TextScreen screen;
    screen.locate(1, 1);
    screen.printNumber(c.value);
    EXPECT_EQ(rowChars(screen.frame(), 1).substr(0, c.written.size() + 1), c.written + " ");
    EXPECT_EQ(screen.cursor().column, static_cast<int>(c.written.size()) + 1);
  }
}

TEST(TextScreen, FitRuleStartsALongItemOnTheNextRow) {
  TextScreen screen;
  // From column 60 there are 21 cells left, so 30 characters do not fit and the whole item moves
  // down instead of being split. Row 5 stays blank.
  screen.locate(5, 60);
  screen.print(std::string(30, 'f'));
  EXPECT_EQ(rowChars(screen.frame(), 5), std::string(80, ' '));
  EXPECT_EQ(rowChars(screen.frame(), 6).substr(0, 31), std::string(30, 'f') + " ");
  screen.locate(8, 81 - 21);
  screen.print(std::string(21, 'g'));
  EXPECT_EQ(rowChars(screen.frame(), 8).substr(59), std::string(21, 'g')) << "exactly fits";
  // The row is full and the move is pending; an empty item must not carry it out.
  screen.print("");
  EXPECT_EQ(screen.cursor(), (Position{8, 81})) << "an empty item always fits";
}

TEST(TextScreen, TabStops) {
  struct Case {
    int column;
    int after;
  };
  // Stops are eight columns apart, at 1, 9, 17 and so on. A tab on a stop goes to the next one,
  // and from column 80 the next is 81, which leaves the move to the next row pending.
  for (const Case c : {Case{1, 9}, Case{80, 81}, Case{9, 17}, Case{12, 17}}) {
    TextScreen screen;
    screen.locate(2, c.column);
    screen.print("\t");
    EXPECT_EQ(screen.cursor(), (Position{2, c.after})) << "tab at column " << c.column;
  }
}

TEST(TextScreen, ControlCodesAct) {
  struct Case {
    std::string text;
    Position start;
    Position after;
  };
  // Viewport rows 3 to 24 for every case.
  const Case cases[] = {
      {"\x0b", {10, 10}, {3, 1}}, {"\x1c", {10, 80}, {11, 1}}, {"\x1c", {24, 80}, {24, 80}},
      {"\x1d", {10, 1}, {9, 80}}, {"\x1d", {3, 1}, {3, 1}},    {"\x1e", {3, 5}, {3, 5}},
      {"\x1e", {10, 5}, {9, 5}},  {"\x1f", {24, 5}, {24, 5}},  {"\x1f", {25, 5}, {25, 5}},
      {"ab\r", {10, 5}, {11, 1}}, {"\n", {25, 7}, {24, 1}},
  };
  // Several cases start at an edge of the viewport, where a cursor code has nowhere to go and
  // leaves the cursor in place. Row 25 lies below the viewport: cursor down stays there, but a
  // line feed brings the cursor back to row 24.
  for (const Case& c : cases) {
    TextScreen screen;
    screen.setViewport(3, 24);
    screen.locate(c.start.row, c.start.column);
    screen.print(c.text);
    EXPECT_EQ(screen.cursor(), c.after) << "code " << int(c.text.back()) << " from " << c.start;
  }
}

TEST(TextScreen, GlyphCodesAreWrittenLikeLetters) {
  // The length is given because the first code is zero, which would otherwise end the string at
  // once.
  const std::string codes{"\x00\x01\x06\x08\x0e\x1b\x7f\xff", 8};
  TextScreen screen;
  screen.locate(4, 1);
  screen.print(codes);
  const CellRow& row = screen.cells()[3];
  for (std::size_t i = 0; i < codes.size(); ++i) {
    EXPECT_EQ(row[i].character, static_cast<std::uint8_t>(codes[i]));
  }
  EXPECT_EQ(screen.cursor(), (Position{4, 9}));
}

// Every glyph code, low and high, in a text of `length` characters.
std::string glyphText(std::size_t length) {
  const std::string glyphs{"\x00\x01\x06\x08\x0e\x1b\x20\x41\x7f\x80\xb3\xdb\xff", 13};
  std::string text;
  for (std::size_t i = 0; i < length; ++i)
    text += glyphs[(i * 7) % glyphs.size()];
  return text;
}

TEST(TextScreen, GlyphRunStopsAtACodeThatActsWherever) {
  // A bell at each place of a full row: the glyphs on both sides of it land side by side.
  for (std::size_t place = 0; place < 80; ++place) {
    int rings = 0;
    TextScreen screen([&] { ++rings; });
    std::string text = glyphText(80);
    text[place] = '\a';
    screen.locate(1, 1);
    screen.print(text);
    std::string written = text;
    // The bell takes up no cell, so the 79 glyphs close up. That leaves column 80 blank with the
    // cursor on it.
    written.erase(place, 1);
    written += ' ';  // column 80 keeps its blank
    const CellRow& row = screen.cells()[0];
    for (std::size_t at = 0; at < 80; ++at)
      ASSERT_EQ(row[at].character, static_cast<std::uint8_t>(written[at]))
          << "bell at " << place << ", cell " << at + 1;
    EXPECT_EQ(screen.cursor(), (Position{1, 80})) << "bell at " << place;
    EXPECT_EQ(rings, 1);
  }
}

TEST(TextScreen, GlyphRunFillsTheRowFromAnyColumnInTheCurrentAttribute) {
  for (int column = 1; column <= 80; ++column) {
    TextScreen screen;
    screen.setColor(30, 1);  // blinking yellow on blue: attribute 158, its top bit set
    // The length is just what is left of the row, 81 - column, so the fit rule keeps the text on
    // row 7 from any start.
    const std::string text = glyphText(static_cast<std::size_t>(81 - column));
    screen.locate(7, column);
    screen.print(text);
    const CellRow& row = screen.cells()[6];
    for (int at = 1; at <= 80; ++at) {
      // Cells before the start must still be as on a new screen, although the colour was set
      // before printing.
      const Cell expected =
          at < column ? Cell{} : Cell{static_cast<std::uint8_t>(text[at - column]), 158};
      ASSERT_EQ(row[at - 1], expected) << "from column " << column << ", cell " << at;
    }
    EXPECT_EQ(screen.cursor(), (Position{7, 81}));
  }
}

TEST(TextScreen, BellRingsWithoutWriting) {
  int rings = 0;
  TextScreen screen([&] { ++rings; });
  screen.locate(1, 1);
  screen.print("\a");
  EXPECT_EQ(rings, 1);
  EXPECT_EQ(screen.cursor(), (Position{1, 1}));
}

TEST(TextScreen, CharacterAtRowTwentyFiveColumnEightyOneScrollsTheViewport) {
  TextScreen screen;
  screen.setViewport(3, 24);
  screen.locate(25, 80);
  screen.print("a");
  ASSERT_EQ(screen.cursor(), (Position{25, 81}));
  // The pending move leads off the bottom of the screen, so the viewport scrolls and the character
  // lands on its last row, 24. Row 25 is outside the viewport and keeps its "a".
  screen.print("b");
  EXPECT_EQ(rowChars(screen.frame(), 25).substr(79), "a");
  EXPECT_EQ(rowChars(screen.frame(), 24).substr(0, 1), "b");
  EXPECT_EQ(screen.cursor(), (Position{24, 2}));
}

TEST(TextScreen, RefusedArgumentsFailWithCodeFiveAndChangeNothing) {
  struct Case {
    const char* what;
    std::function<void(TextScreen&)> operation;
  };
  const Case cases[] = {
      {"locate above viewport", [](TextScreen& s) { s.locate(2, 1); }},
      {"locate row 0", [](TextScreen& s) { s.locate(0, 1); }},
      {"locate column 0", [](TextScreen& s) { s.locate(3, 0); }},
      {"locate column 81", [](TextScreen& s) { s.locate(3, 81); }},
      {"viewport top 0", [](TextScreen& s) { s.setViewport(0, 5); }},
      {"viewport upside down", [](TextScreen& s) { s.setViewport(6, 5); }},
      {"viewport bottom 26", [](TextScreen& s) { s.setViewport(1, 26); }},
      {"foreground 32", [](TextScreen& s) { s.setColor(32); }},
      {"background 16", [](TextScreen& s) { s.setColor(7, 16); }},
      {"foreground -1", [](TextScreen& s) { s.setColor(-1, 0); }},
  };
  // Each case gets a new screen with a cursor and viewport that differ from a new screen's, so a
  // change made before the refusal would show.
  for (const Case& c : cases) {
    TextScreen screen;
    screen.setViewport(3, 24);
    screen.locate(5, 5);
    const Frame before = screen.frame();
    EXPECT_EQ(failureOf([&] { c.operation(screen); }), FailureCode::illegalFunctionCall) << c.what;
    EXPECT_EQ(screen.cursor(), before.cursor) << c.what;
    EXPECT_EQ(screen.viewport(), before.viewport) << c.what;
    EXPECT_EQ(screen.attribute(), 7) << c.what;
  }
  TextScreen screen;
  screen.setViewport(3, 24);
  EXPECT_EQ(failureOf([&] { screen.locate(25, 1); }), FailureCode{}) << "row 25 can be located";
}

// One random operation of any kind, refused or not.
template <typename Pick>
void writeSomething(TextScreen& screen, Pick& pick) {
  static constexpr char alphabet[] = "ab \t\r\n\x0b\x0c\x1c\x1d\x1e\x1f\x07\xdb";
  switch (pick(0, 8)) {
    case 0:
      screen.locate(pick(1, 25), pick(1, 80));
      return;
    case 1:
      screen.setColor(pick(0, 31), pick(0, 7));
      return;
    case 2:
      if (const int top = pick(1, 25); pick(0, 3) == 0)
        screen.setViewport(top, pick(top, 25));
      return;
    case 3:
      if (pick(0, 20) == 0)
        screen.clearScreen();
      return;
    default: {
      // Up to 90 characters, so a text can be longer than a row.
      std::string text(static_cast<std::size_t>(pick(0, 90)), ' ');
      for (char& c : text)
        c = alphabet[pick(0, static_cast<int>(sizeof alphabet) - 2)];
      if (pick(0, 1) == 0)
        screen.print(text);
      else
        screen.printLine(text);
    }
  }
}

TEST(TextScreen, ChangedRowsNameEveryRowThatDiffersAndNotOneRewrittenAsItWas) {
  TextScreen screen;
  screen.markPresented();
  // The same text written again over itself, as a redrawn window does, changes nothing.
  screen.locate(5, 1);
  screen.printLine(std::string(80, ' '));
  screen.locate(3, 1);
  screen.setColor(7, 0);
  // Placing the cursor and setting a colour alter no cell, so they name no row either.
  EXPECT_EQ(screen.frame().changedRows, 0u);

  // Random writing of every kind: each row that differs is among those named.
  std::mt19937 random(11);
  const auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  CellGrid presented = screen.cells();
  for (int step = 0; step < 3000; ++step) {
    try {
      writeSomething(screen, pick);
    } catch (const Failure&) {
      // Refused, it changes nothing.
    }
    // About one step in ten presents the screen. The mark and the copy must be made together, or
    // the two would describe different moments.
    if (pick(0, 9) == 0) {
      screen.markPresented();
      presented = screen.cells();
    }
    const std::uint32_t differing = rowsDiffering(presented, screen.cells());
    // Only a row that differs without being named is an error. A row may be named though it is
    // equal again, for it can change and change back between two presents.
    ASSERT_EQ(differing & ~screen.frame().changedRows, 0u) << "step " << step;
  }
}

}  // namespace
}  // namespace zorabel
