/*
 * Runs the contents menu through scripted keys and reads the result back from the screens. Rows 3
 * to 22 show up to 20 entries, so the first entry visible and the highlighted row together give
 * the selection, which is how both window helpers work. The tests cover moves, unknown keys, keys
 * typed while busy, contents of other lengths and the built-in contents as a whole. The last test
 * checks readCommandKey alone, which explains why some function keys act as arrows.
 */
#include "browser/CommandKeys.h"

#include <gtest/gtest.h>

#include <sstream>

#include "browser/Browser.h"
#include "console/KeyInput.h"
#include "console/PcTimer.h"
#include "data/Contents.h"
#include "data/ContentsTable.h"
#include "harness/BrowserRun.h"
#include "tests/support/ScreenText.h"

namespace zorabel {
namespace {

std::vector<std::string> repeated(const std::string& key, int times) {
  return std::vector<std::string>(static_cast<std::size_t>(times), key);
}

// Takes its left side by value and appends to that copy, so runs of keys can be joined inside the
// case tables.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ContentsMenuTest : public ::testing::Test {
 protected:
  // The book must exist before any script runs.
  ContentsMenuTest() { writeTestBook(dir.path(), 10301); }

  // The window as the last key screen shows it: (first entry, selected entry).
  std::pair<int, int> windowAfter(const std::vector<std::string>& keys) {
    const BrowserRun run = runBrowserScript(dir.path(), keys);
    const Frame screen = run.keyScreens().back();
    int first = 0;
    // The window's first entry is found by matching the title on row 3 against the built-in ones.
    for (int n = 1; n <= contentsEntries; ++n) {
      if (rowChars(screen, 3) == contents.entry(n).title)
        first = n;
    }
    const int row = highlightedRow(screen);
    // Ties the two readings together: with entry 2 on row 3 and the highlight on row 22, the title
    // there must be that of entry 21.
    EXPECT_EQ(rowChars(screen, row), contents.entry(first + row - 3).title);
    EXPECT_TRUE(run.tones().empty());
    return {first, first + row - 3};
  }

  TempDirectory dir;
  ContentsTable contents = parseContentsItems(builtInContentsItems());
};

TEST_F(ContentsMenuTest, UpAndDownMoveTheSelectionAndTheWindowOnlyWhenLeft) {
  struct Case {
    std::vector<std::string> keys;
    std::pair<int, int> window;  // first visible, selection
  };
  // The selection moves inside the window first: 19 Downs reach row 22 and the 20th shifts the
  // window by one. From the end, 19 Ups climb to entry 106 on row 3 and only the 20th moves the
  // window. Alt+F9 acts as Down and Alt+F1 as Up, so two of the first and one of the second leave
  // entry 2 selected.
  const Case cases[] = {
      {{"up"}, {1, 1}},
      {repeated("down", 19), {1, 20}},
      {repeated("down", 20), {2, 21}},
      {repeated("down", 124), {106, 125}},
      {repeated("down", 126), {106, 125}},
      {repeated("down", 124) + repeated("up", 19), {106, 106}},
      {repeated("down", 124) + repeated("up", 20), {105, 105}},
      {{"alt+f9", "alt+f9", "alt+f1"}, {1, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(windowAfter(c.keys), c.window) << c.keys.size() << " keys from " << c.keys[0];
  }
}

TEST_F(ContentsMenuTest, UnknownKeysSoundTheMenuToneAndRedrawNothing) {
  for (const std::string key :
       {"left",     "right",  "home",   "end",    "pgup",   "pgdn",    "tab",    "backspace",
        "q",        "5",      "f1",     "shift",  "ctrl",   "alt",     "ctrl+c", "ctrl+break",
        "ctrl+f10", "alt+f2", "alt+f4", "alt+f6", "alt+f8", "alt+f10", "ins",    "ctrl+up"}) {
    // Down comes first so that the highlight is on row 4; a key that reset the menu to its first
    // entry would then be noticed.
    const BrowserRun run = runBrowserScript(dir.path(), {"down", key});
    const auto tones = run.tones();
    ASSERT_EQ(tones.size(), 1u) << key;
    EXPECT_EQ(tones[0].hz, 500) << key;
    EXPECT_EQ(tones[0].fineSteps, 132u) << key;
    const auto screens = run.keyScreens();
    // Compares the screen after the key with the one before it, cell by cell.
    EXPECT_EQ(screens.back().cells, screens[screens.size() - 2].cells) << key;
    EXPECT_EQ(highlightedRow(screens.back()), 4) << key;
  }
}

TEST_F(ContentsMenuTest, KeysTypedWhileBusyAreDiscarded) {
  // Only the first Down counts; the two typed ahead arrive while the menu is busy and are thrown
  // away.
  EXPECT_EQ(windowAfter({"down", "ahead:down", "ahead:down"}), (std::pair{1, 2}));
}

TEST_F(ContentsMenuTest, SecondToneWaitsForTheFirstAndTheNextKeyIsStillRead) {
  const BrowserRun run = runBrowserScript(dir.path(), {"x", "x", "down"});
  const auto tones = run.tones();
  ASSERT_EQ(tones.size(), 2u);
  // The second tone starts exactly when the 132 steps of the first have passed, neither over it
  // nor after a gap.
  EXPECT_EQ(tones[1].start - tones[0].start, fineStepsDuration(132));
  EXPECT_EQ(highlightedRow(run.keyScreens().back()), 4) << "the Down came after the wait";
}

// A contents of `count` entries, entry n titled "Own n" and opening at record 300 + 7n.
ContentsTable ownContents(int count) {
  std::string items;
  // Records lie 7 apart, so opening a neighbour's entry by mistake shows a different first line.
  for (int n = 1; n <= count; ++n)
    items += "\"Own " + std::to_string(n) + "\"\n" + std::to_string(300 + 7 * n) + "\n";
  return parseContentsFileItems(items).table;
}

struct OwnWindow {
  int first = 0;     // the entry on row 3
  int selected = 0;  // the highlighted entry
  int rows = 0;      // rows 3 to 22 that show an entry; the rest are blank
  friend bool operator==(const OwnWindow&, const OwnWindow&) = default;
  friend std::ostream& operator<<(std::ostream& out, const OwnWindow& w) {
    return out << "first " << w.first << ", selected " << w.selected << ", rows " << w.rows;
  }
};

// Reads the window from the screen alone: blank rows are skipped, and the number in the title on
// row 3 gives the first entry. The selection follows from the highlighted row, as row 3 stands for
// that first entry.
OwnWindow ownWindowOf(const Frame& screen) {
  OwnWindow window;
  for (int row = 3; row <= 22; ++row) {
    const std::string text = rowChars(screen, row);
    if (text == std::string(80, ' '))
      continue;
    ++window.rows;
    EXPECT_EQ(text.rfind("Own ", 0), 0u) << "row " << row << ": " << text;
    if (row == 3)
      window.first = std::stoi(text.substr(4));
  }
  window.selected = window.first + highlightedRow(screen) - 3;
  return window;
}

// A short contents shows only its own rows and the menu keeps within them; a long one moves
// its window as the built-in one does. Enter opens every entry at its own record.
TEST(OwnContents, WindowAndMovesKeepWithinTheEntries) {
  TempDirectory dir;
  writeTestBook(dir.path(), 10301);
  // The lengths lie on both sides of the 20 rows: up to 20 the window cannot move, and from 21 on
  // it can.
  for (const int count : {1, 12, 19, 20, 21, 125}) {
    const int shown = std::min(count, 20);
    // The first entry when the window is at its end: 125 - 20 + 1 = 106 for the longest, 1 for a
    // contents that fits.
    const int lastFirst = count - shown + 1;
    struct Case {
      std::vector<std::string> keys;
      OwnWindow window;
    };
    // The moves go two past either end to show that the menu stops there. With one entry, count -
    // 1 is 0 and the key list is empty, which checks the menu as it opens.
    const Case cases[] = {
        {{"up"}, {1, 1, shown}},
        {repeated("down", count - 1), {lastFirst, count, shown}},
        {repeated("down", count + 2), {lastFirst, count, shown}},
        {repeated("down", count + 2) + repeated("up", shown - 1), {lastFirst, lastFirst, shown}},
        {repeated("down", count + 2) + repeated("up", count + 2), {1, 1, shown}},
    };
    for (const Case& c : cases) {
      const BrowserRun run = runBrowserScript(dir.path(), c.keys, {}, ownContents(count));
      EXPECT_EQ(ownWindowOf(run.keyScreens().back()), c.window)
          << count << " entries, " << c.keys.size() << " keys";
      EXPECT_TRUE(run.tones().empty());
    }
    // Enter on each entry, and back: the page begins at the entry's record.
    std::vector<std::string> keys;
    // Each entry takes three keys, and the Down after Escape relies on the menu coming back with
    // the same entry selected.
    for (int n = 1; n <= count; ++n)
      keys = keys + std::vector<std::string>{"enter", "esc", "down"};
    const auto screens = runBrowserScript(dir.path(), keys, {}, ownContents(count)).keyScreens();
    for (int n = 1; n <= count; ++n) {
      // Screen 0 is the menu before any key, so the Enter for entry n gives screen 3n - 2: 1 for
      // the first entry, 4 for the second.
      EXPECT_EQ(rowChars(screens[static_cast<std::size_t>(3 * n - 2)], 3), testRecord(300 + 7 * n))
          << count << " entries, entry " << n;
    }
  }
}

// FNV-1a: enough to tell one replay's output from another's.
std::uint64_t fingerprint(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  // The cast keeps bytes above 127 from being sign-extended, which would change the high bits of
  // the hash.
  for (const char c : bytes)
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

// With no contents file beside the book, every screen and tone is the one the reader gave
// before contents files were read (the figures were taken from that build's replay output).
TEST(BuiltInContents, ScreensAreThoseOfTheReaderBeforeContentsFiles) {
  TempDirectory dir;
  writeTestBook(dir.path(), 10301);
  struct Case {
    std::vector<std::string> keys;
    std::uint64_t fingerprint;
  };
  // The figures cover every byte of the replay output, so a change in its format alters them just
  // as a change on the screen does.
  const Case cases[] = {
      {repeated("down", 130) + repeated("up", 25) +
           std::vector<std::string>{"enter", "pgdn", "end", "home", "up", "esc", "x", "esc"},
       5164921523406090072ull},
      {{"up", "enter", "esc", "down", "down", "down", "enter", "esc", "esc"},
       1839227362372283523ull},
  };
  for (const Case& c : cases) {
    std::vector<ScriptStep> steps;
    for (const std::string& key : c.keys)
      steps.push_back(*parseScriptToken(key));
    std::ostringstream json;
    ScriptHost host({}, std::move(steps), json);
    runBrowser(host, dir.path().string());
    EXPECT_EQ(fingerprint(json.str()), c.fingerprint) << c.keys.size() << " keys";
  }
}

TEST(ReadCommandKey, UpperCasesLettersAndExtendedCodesInTheirRange) {
  struct Case {
    std::string token;
    std::string key;
  };
  // An extended key is a NUL and a code, and the code is upper-cased as if it were a letter.
  // Alt+F1 has code 104, 'h', which becomes 'H', the code of the Up key; Alt+F9 becomes 'P', that
  // of Down, in the same way. F1 has code 59, ';', outside a to z, and stays as it is, as does
  // '{'.
  const Case cases[] = {
      {"a", "A"},
      {"z", "Z"},
      {"shift+a", "A"},
      {"5", "5"},
      {"{", "{"},
      {"ctrl+f10", std::string{'\0', 'G'}},
      {"alt+f1", std::string{'\0', 'H'}},
      {"alt+f10", std::string{'\0', 'Q'}},
      {"f1", std::string{'\0', ';'}},
  };
  for (const Case& c : cases) {
    std::ostringstream json;
    ScriptHost host({}, {*parseScriptToken(c.token)}, json);
    KeyInput keys(host, {});
    EXPECT_EQ(readCommandKey(keys), c.key) << c.token;
  }
}

}  // namespace
}  // namespace zorabel
