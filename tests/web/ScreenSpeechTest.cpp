/*
 * Checks what ScreenSpeech says when it is handed one screen after another. Each test draws a grid
 * of character cells, passes it to announce and compares the returned text; the answer depends on
 * the screens announced before, so the order of calls within a test matters. A menu is recognised
 * by its row in reverse video, a scrolled page by the rows it shares with the last one.
 */
#include "hosts/web/ScreenSpeech.h"

#include <gtest/gtest.h>

#include <string>

namespace zorabel {
namespace {

void write(CellGrid& cells, int row, const std::string& text, std::uint8_t attribute = 7) {
  // Fills the whole row, so a shorter text leaves nothing of a longer one behind: "9" over "10"
  // reads as 9.
  for (int column = 0; column < screenColumns; ++column) {
    cells[row - 1][column] = {
        static_cast<std::uint8_t>(column < static_cast<int>(text.size()) ? text[column] : ' '),
        attribute};
  }
}

// A menu of entries "Entry N" on rows 3 to 22 with `selected` in reverse video.
CellGrid menu(int first, int selected) {
  CellGrid cells{};
  write(cells, 1, "           TITLE", 0x10);
  for (int row = 3; row <= 22; ++row) {
    const int entry = first + row - 3;
    write(cells, row, "Entry " + std::to_string(entry), entry == selected ? 0x70 : 7);
  }
  write(cells, 25, "[ESC] - EXIT", 4);
  return cells;
}

CellGrid page(int firstLine) {
  // Entries run from 1 to 20, so selecting 0 leaves no row in reverse video.
  CellGrid cells = menu(1, 0);
  for (int row = 3; row <= 22; ++row)
    write(cells, row, "Line " + std::to_string(firstLine + row - 3));
  return cells;
}

TEST(ScreenSpeech, TheMenuSaysTheSelectedEntryAsItMoves) {
  ScreenSpeech speech;
  EXPECT_EQ(speech.announce(menu(1, 1)), "Entry 1");
  EXPECT_EQ(speech.announce(menu(1, 1)), "");
  EXPECT_EQ(speech.announce(menu(1, 2)), "Entry 2");
  // The window moves under a selection that stays on the last row.
  EXPECT_EQ(speech.announce(menu(1, 20)), "Entry 20");
  EXPECT_EQ(speech.announce(menu(2, 21)), "Entry 21");
}

TEST(ScreenSpeech, APageSaysOnlyTheRowsThatCameIn) {
  ScreenSpeech speech;
  speech.announce(menu(1, 1));
  std::string whole;
  for (int line = 213; line < 233; ++line) {
    whole += "Line ";
    whole += std::to_string(line);
    whole += '\n';
  }
  whole.pop_back();
  EXPECT_EQ(speech.announce(page(213)), whole);
  EXPECT_EQ(speech.announce(page(214)), "Line 233");
  EXPECT_EQ(speech.announce(page(213)), "Line 213");
  EXPECT_EQ(speech.announce(page(216)), "Line 233\nLine 234\nLine 235");
  EXPECT_EQ(speech.announce(page(216)), "");
  // A page further on shares no row: all of it is new.
  EXPECT_EQ(speech.announce(page(236)).substr(0, 9), "Line 236\n");
}

TEST(ScreenSpeech, ANoticeSaysItsTextThenWhatChanges) {
  ScreenSpeech speech;
  speech.announce(menu(1, 1));
  CellGrid notice{};
  write(notice, 5, "Made by someone");
  write(notice, 20, "10");
  EXPECT_EQ(speech.announce(notice), "Made by someone\n10");
  write(notice, 20, "9");
  EXPECT_EQ(speech.announce(notice), "9");
}

TEST(ScreenSpeech, TextIsCodePage437AsUnicode) {
  CellRow row{};
  row[0].character = 0xb0;  // light shade
  row[1].character = 'a';
  EXPECT_EQ(rowText(row), "\u2591a");
  CellGrid cells{};
  // Every row ends in a newline here, even an empty one, while announce puts newlines only between
  // rows.
  EXPECT_EQ(screenText(cells), std::string(screenRows, '\n'));
}

}  // namespace
}  // namespace zorabel
