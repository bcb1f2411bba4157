/*
 * Checks what the program shows and changes before the first key is handled: the fixed frame with
 * the first window of entries, the keyboard status byte, and the creation of a missing book. An
 * empty script stops the run at the first wait for a key, so its last event holds the start-up
 * state.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "data/Contents.h"
#include "data/ContentsTable.h"
#include "harness/BrowserRun.h"
#include "tests/support/ScreenText.h"

namespace zorabel {
namespace {

TEST(StartUp, FirstScreenIsTheFrameAndTheFirstWindow) {
  TempDirectory dir;
  writeTestBook(dir.path(), 10301);
  const BrowserRun run = runBrowserScript(dir.path(), {});
  ASSERT_TRUE(run.stopped());
  const Frame screen = run.keyScreens().at(0);
  const ContentsTable contents = parseContentsItems(builtInContentsItems());

  EXPECT_EQ(rowChars(screen, 1), padded("           ZORABEL"));
  // Attributes are background times 16 plus foreground: 23 is grey (7) on blue (1), and 16 is
  // black on blue.
  EXPECT_TRUE(rowAttributes(screen, 1, 1, 18, 23));
  EXPECT_TRUE(rowAttributes(screen, 1, 19, 80, 16)) << "the blue bar spans the whole row";
  EXPECT_EQ(rowChars(screen, 2), padded("                      browser by Pollimar"));
  EXPECT_TRUE(rowAttributes(screen, 2, 1, 41, 4));
  EXPECT_TRUE(rowAttributes(screen, 2, 42, 80, 7));
  for (int row = 3; row <= 22; ++row) {
    EXPECT_EQ(rowChars(screen, row), contents.entry(row - 2).title) << "row " << row;
    // Row 3 holds entry 1 and carries the highlight, where 112 is black on grey, the reverse of 7.
    EXPECT_TRUE(rowAttributes(screen, row, 1, 80, row == 3 ? 112 : 7)) << "row " << row;
  }
  for (int row = 23; row <= 24; ++row) {
    EXPECT_EQ(rowChars(screen, row), padded(""));
    EXPECT_TRUE(rowAttributes(screen, row, 1, 80, 7));
  }
  EXPECT_EQ(rowChars(screen, 25), padded("[ESC] - EXIT"));
  EXPECT_TRUE(rowAttributes(screen, 25, 1, 12, 4));
  EXPECT_TRUE(rowAttributes(screen, 25, 13, 80, 7));
  EXPECT_EQ(screen.cursor, (Position{23, 1}));
  EXPECT_EQ(screen.viewport, (Viewport{3, 24}));
}

TEST(StartUp, NumLockOnClearsTheWholeKeyboardByte) {
  struct Case {
    std::uint8_t before;
    std::uint8_t after;
  };
  // Bit 32 is Num Lock. When it is set the other bits go too, so 96 loses Caps Lock (64) as well;
  // without it the byte stays as it was.
  for (const Case c : {Case{32, 0}, Case{96, 0}, Case{255, 0}, Case{64, 64}, Case{0, 0},
                       Case{128 + 16, 128 + 16}}) {
    TempDirectory dir;
    ScriptOptions options;
    options.flags = c.before;
    const BrowserRun run = runBrowserScript(dir.path(), {}, options);
    EXPECT_EQ(run.last().flags, c.after) << "flags " << int(c.before);
  }
}

TEST(StartUp, MissingBookIsCreatedEmptyAndTheMenuShows) {
  TempDirectory dir;
  const BrowserRun run = runBrowserScript(dir.path(), {"enter", "home"});
  const auto book = dir.path() / "tomarind.rnd";
  ASSERT_TRUE(std::filesystem::is_regular_file(book));
  EXPECT_EQ(std::filesystem::file_size(book), 0u);
  const auto screens = run.keyScreens();
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_EQ(highlightedRow(screens[0]), 3);
  // The page opened from the menu is cut to the records that exist, here none, while Home fills
  // all 20 rows regardless.
  EXPECT_EQ(rowChars(screens[1], 3), padded("")) << "an empty book shows no row on entry";
  for (int row = 3; row <= 22; ++row) {
    EXPECT_EQ(rowChars(screens[2], row), std::string(80, '.')) << "Home shows NUL rows";
  }
}

}  // namespace
}  // namespace zorabel
