/*
 * Opens pages from the contents menu with scripted keys and reads back which records the screen
 * rows show. Test books carry their record numbers in the text, so a page can be compared as a
 * list of numbers. In the key screens of a run, index 0 is the screen before the first key and
 * index n the one after n keys, which is how the tests pick out a moment. The cases cover a full
 * book, unknown keys, the way back to the menu and books that end within a page.
 */
#include <gtest/gtest.h>

#include "data/Contents.h"
#include "data/ContentsTable.h"
#include "harness/BrowserRun.h"
#include "tests/support/ScreenText.h"

namespace zorabel {
namespace {

// Spells out runs of keys: {"down", 2}, {"enter", 1} becomes down, down, enter. The pairs hold
// bare pointers, so their strings must live until the call returns.
std::vector<std::string> keys(std::initializer_list<std::pair<const char*, int>> runs) {
  std::vector<std::string> result;
  for (const auto& [key, times] : runs)
    result.insert(result.end(), times, key);
  return result;
}

// The record number a row shows, 0 for a row of NUL characters, -1 for a blank row.
int recordOnRow(const Frame& screen, int row) {
  const std::string text = rowChars(screen, row);
  if (text == std::string(80, '.'))
    return 0;
  if (text == std::string(80, ' '))
    return -1;
  // The number stands in the five characters after the first. A row with other text there makes
  // stoi throw, which fails the test.
  return std::stoi(text.substr(1, 5));
}

// The records shown on rows 3 to 22.
std::vector<int> page(const Frame& screen) {
  std::vector<int> records;
  for (int row = 3; row <= 22; ++row)
    records.push_back(recordOnRow(screen, row));
  return records;
}

std::vector<int> fullPage(int top) {
  std::vector<int> records;
  for (int n = top; n < top + 20; ++n)
    records.push_back(n);
  return records;
}

class PageViewTest : public ::testing::Test {
 protected:
  TempDirectory dir;
  ContentsTable contents = parseContentsItems(builtInContentsItems());
};

TEST_F(PageViewTest, MovesWithinTheBooksFixedBounds) {
  writeTestBook(dir.path(), 10301);
  struct Case {
    std::vector<std::string> keys;
    int top;
  };
  // The top record stays between 213 and 10282, whose page ends exactly at record 10301. Paging
  // near a bound jumps to it early: 500 PgDn from 213 reach 10213, and 8 Down make 10221, from
  // which PgDn gives 10241, but from 10222 it goes straight to 10282. Likewise PgUp takes 254 to
  // 234, but 253 to 213.
  const Case cases[] = {
      {{}, 214},
      {keys({{"up", 1}}), 213},
      {keys({{"up", 2}}), 213},
      {keys({{"down", 1}}), 215},
      {keys({{"left", 1}, {"right", 1}}), 214},
      {keys({{"end", 1}, {"down", 1}}), 10282},
      {keys({{"home", 1}, {"pgdn", 500}, {"down", 8}, {"pgdn", 1}}), 10241},
      {keys({{"home", 1}, {"pgdn", 500}, {"down", 9}, {"pgdn", 1}}), 10282},
      {keys({{"down", 40}, {"pgup", 1}}), 234},
      {keys({{"down", 39}, {"pgup", 1}}), 213},
      {keys({{"end", 1}, {"home", 1}}), 213},
      {keys({{"ctrl+f10", 1}}), 213},
      {keys({{"alt+f8", 1}}), 10282},
      {keys({{"alt+f9", 1}, {"alt+f10", 1}}), 235},
      {keys({{"alt+f10", 1}, {"alt+f2", 1}, {"alt+f1", 1}}), 213},
      {keys({{"alt+f4", 1}, {"alt+f6", 1}}), 214},
  };
  for (const Case& c : cases) {
    std::vector<std::string> script{"enter"};
    script.insert(script.end(), c.keys.begin(), c.keys.end());
    const BrowserRun run = runBrowserScript(dir.path(), script);
    EXPECT_EQ(page(run.keyScreens().back()), fullPage(c.top)) << c.keys.size() << " keys";
    // Keys that run into a bound must stay silent too, such as the second Up at 213.
    EXPECT_TRUE(run.tones().empty());
  }
}

TEST_F(PageViewTest, UnknownKeysSoundTheLowerToneAndRedrawNothing) {
  writeTestBook(dir.path(), 10301);
  for (const std::string key : {"q", "7", "tab", "ins", "f1", "shift", "ctrl+c"}) {
    const BrowserRun run = runBrowserScript(dir.path(), {"enter", key});
    ASSERT_EQ(run.tones().size(), 1u) << key;
    EXPECT_EQ(run.tones()[0].hz, 400) << key;
    // The PC timer's clock of 1193182 Hz divided by 400 is 2982.95, cut down to a whole number.
    EXPECT_EQ(run.tones()[0].divisor, 2982) << key;
    EXPECT_EQ(run.tones()[0].fineSteps, 132u) << key;
  }
}

TEST_F(PageViewTest, EnterOrEscapeBringsBackTheSameMenu) {
  writeTestBook(dir.path(), 10301);
  for (const std::string back : {"enter", "esc"}) {
    const BrowserRun run = runBrowserScript(
        dir.path(), keys({{"down", 36}, {"enter", 1}, {"pgdn", 3}, {back.c_str(), 1}}));
    const auto screens = run.keyScreens();
    const Frame& menu = screens.back();
    EXPECT_EQ(menu.cells, screens[36].cells) << back;
    // 36 Down lead from entry 1 to entry 37. It sits on the last of the 20 rows, so the menu has
    // scrolled to entries 18 to 37 and must come back that way.
    EXPECT_EQ(highlightedRow(menu), 22) << back;
    EXPECT_EQ(rowChars(menu, 22), contents.entry(37).title) << back;
    EXPECT_EQ(page(screens[37]), fullPage(contents.entry(37).startLine)) << back;
  }
}

TEST_F(PageViewTest, ShortBookCutsTheFirstPageAndShowsNulRowsBeyondItsEnd) {
  writeTestBook(dir.path(), 10000);
  ASSERT_EQ(contents.entry(125).startLine, 9990);
  const BrowserRun run =
      runBrowserScript(dir.path(), keys({{"down", 124}, {"enter", 1}, {"down", 1}, {"end", 1}}));
  const auto screens = run.keyScreens();
  const auto& entry = screens[125];
  const auto& down = screens[126];
  const auto& end = screens[127];
  // Records 9990 to 10000 fill 11 rows, and the page keeps that height after Down: 9991 to 10000
  // and then one NUL row.
  for (int row = 3; row <= 13; ++row)
    EXPECT_EQ(recordOnRow(entry, row), 9987 + row);
  for (int row = 14; row <= 24; ++row)
    EXPECT_EQ(recordOnRow(entry, row), -1);
  for (int row = 3; row <= 12; ++row)
    EXPECT_EQ(recordOnRow(down, row), 9988 + row);
  EXPECT_EQ(recordOnRow(down, 13), 0);
  EXPECT_EQ(recordOnRow(down, 14), -1) << "Down keeps the shorter page";
  // End goes to its fixed place beyond this book's 10000 records and shows a full page again.
  EXPECT_EQ(page(end), std::vector<int>(20, 0));
}

TEST_F(PageViewTest, FirstPageStopsAtTheLastWholeRecordAndDownShowsTheShortOne) {
  writeTestBook(dir.path(), 220, 5);  // 220 records and 5 bytes of record 221
  const BrowserRun run = runBrowserScript(dir.path(), {"enter", "down"});
  const auto screens = run.keyScreens();
  const Frame& entry = screens[1];
  // Records 214 to 220 are whole and take seven rows; the five bytes of 221 do not count yet.
  for (int row = 3; row <= 9; ++row)
    EXPECT_EQ(recordOnRow(entry, row), 211 + row);
  EXPECT_EQ(recordOnRow(entry, 10), -1);
  const Frame& down = screens[2];
  for (int row = 3; row <= 8; ++row)
    EXPECT_EQ(recordOnRow(down, row), 212 + row);
  // The bytes that exist are shown, and NULs fill the remaining 75 columns.
  EXPECT_EQ(rowChars(down, 9), testRecord(221).substr(0, 5) + std::string(75, '.'));
  EXPECT_EQ(recordOnRow(down, 10), -1);
}

}  // namespace
}  // namespace zorabel
