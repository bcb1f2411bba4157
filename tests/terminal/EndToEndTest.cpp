// The real zorabel in an 80x25 pseudo-terminal, with libvterm as the terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include "tests/support/BuiltPrograms.h"
#include "tests/terminal/ZorabelOnEmulatedTerminal.h"
#include "tests/terminal/EmulatedTerminal.h"

namespace zorabel {
namespace {

namespace fs = std::filesystem;
using testing::EmulatedTerminal;
using testing::ZorabelOnEmulatedTerminal;

using testing::programPath;
using testing::sampleBook;

// Each test works in a directory of its own, named after the process and the test so that runs
// side by side do not meet. The program object lives inside the test body, so it is destroyed
// before TearDown removes the directory it was started with.
class ZorabelInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so a tree without the
    // built program or the sample book reports skips instead of failures.
    if (!fs::exists(programPath()) || !fs::exists(sampleBook())) {
      GTEST_SKIP() << "needs " << programPath() << " and " << sampleBook();
    }
    directory_ = fs::temp_directory_path() /
                 ("zorabel-e2e-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(directory_);
  }
  void TearDown() override { fs::remove_all(directory_); }

  // Has to come before the program is started. A test that leaves it out starts in an empty
  // directory, which is what the missing-book case relies on.
  void withBook() { fs::copy_file(sampleBook(), directory_ / "tomarind.rnd"); }

  fs::path directory_;
};

// Compares only as many characters as the text has, so whatever follows on the row is ignored; a
// row shorter than the text does not match.
bool rowStartsWith(EmulatedTerminal& terminal, int row, const std::string& text) {
  return terminal.rowText(row).compare(0, text.size(), text) == 0;
}

// Column 1 stands for the whole row. Only a palette background of 7 counts: a default or RGB
// background fails the first test, and the index is read only after it.
bool highlighted(EmulatedTerminal& terminal, int row) {
  const VTermColor background = terminal.cell(row, 1).background;
  return VTERM_COLOR_IS_INDEXED(&background) && background.indexed.idx == 7;
}

// Kept in milliseconds so that products such as 3 * second stay in that unit too.
constexpr auto second = std::chrono::milliseconds(1000);

// Walks one whole session, each key sent only after the screen has shown the effect of the one
// before. The rows remembered on the way are what later steps are recognised by, so the steps
// cannot be reordered.
TEST_F(ZorabelInTerminal, StartsOnTheMenuMovesThroughPagesAndEndsOnTheNoticeWithStatusZero) {
  withBook();
  ZorabelOnEmulatedTerminal program(directory_);
  auto& screen = program.terminal();
  // The highlight on row 3 is the sign that the menu is up; the other menu tests wait for it in
  // the same way before they act.
  ASSERT_TRUE(program.pumpUntil([&] { return highlighted(screen, 3); }, 3 * second));
  EXPECT_EQ(screen.rowText(1).substr(0, 18), "           ZORABEL");
  EXPECT_EQ(screen.rowText(2).substr(22, 19), "browser by Pollimar");
  EXPECT_TRUE(rowStartsWith(screen, 25, "[ESC] - EXIT"));
  EXPECT_FALSE(highlighted(screen, 4));

  program.send([](EmulatedTerminal& t) { t.key(VTERM_KEY_DOWN); });
  // Both rows are asked about in one condition, since output may arrive in pieces and show the new
  // highlight before the old one is gone.
  ASSERT_TRUE(
      program.pumpUntil([&] { return highlighted(screen, 4) && !highlighted(screen, 3); }, second));

  // Taken while the menu is still up; its return to row 5 later proves that Escape left the page.
  const std::string menuRow5 = screen.rowText(5);
  program.send([](EmulatedTerminal& t) { t.key(VTERM_KEY_ENTER); });
  ASSERT_TRUE(program.pumpUntil([&] { return !highlighted(screen, 4); }, second));
  // After one line down this text must stand on row 3, one row higher.
  const std::string pageRow4 = screen.rowText(4);
  program.send([](EmulatedTerminal& t) { t.key(VTERM_KEY_DOWN); });
  ASSERT_TRUE(program.pumpUntil([&] { return screen.rowText(3) == pageRow4; }, second))
      << "one line down moves the page up by a row";

  program.send([](EmulatedTerminal& t) { t.key(VTERM_KEY_ESCAPE); });
  ASSERT_TRUE(program.pumpUntil([&] { return screen.rowText(5) == menuRow5; }, second));
  program.send([](EmulatedTerminal& t) { t.key(VTERM_KEY_ESCAPE); });
  ASSERT_TRUE(
      program.pumpUntil([&] { return screen.rowText(24).find("PLEASE WAIT") == 0; }, 2 * second));
  ASSERT_TRUE(program.pumpUntil([&] { return program.exitStatus().has_value(); }, 15 * second));
  // The status is an optional, and an empty one is unequal to 0, so this cannot pass for a program
  // still running.
  EXPECT_EQ(program.exitStatus(), 0);
  // The notice stays on the normal screen, the count at 10.
  EXPECT_NE(screen.rowText(24).find("10"), std::string::npos) << screen.rowText(24);
  EXPECT_TRUE(rowStartsWith(screen, 3, "The materials being browsed"));
  EXPECT_TRUE(program.modesGivenBack());
}

TEST_F(ZorabelInTerminal, BookThatCannotBeOpenedEndsThroughTheErrorTrap) {
  fs::create_directory(directory_ / "tomarind.rnd");  // neither readable as a file nor creatable
  ZorabelOnEmulatedTerminal program(directory_);
  auto& screen = program.terminal();
  ASSERT_TRUE(program.pumpUntil([&] { return rowStartsWith(screen, 3, "ERROR"); }, 3 * second));
  EXPECT_TRUE(rowStartsWith(screen, 4, "DATA FILE AND PROGRAM IN SAME DIRECTORY?"));
  EXPECT_TRUE(rowStartsWith(screen, 1, "           ZORABEL"));
  // The message is looked at again after the exit, because giving the terminal back could have
  // wiped it.
  ASSERT_TRUE(program.pumpUntil([&] { return program.exitStatus().has_value(); }, 8 * second));
  EXPECT_EQ(program.exitStatus(), 0);
  EXPECT_TRUE(rowStartsWith(screen, 3, "ERROR")) << "the message stays on the normal screen";
  EXPECT_TRUE(program.modesGivenBack());
  EXPECT_EQ(screen.bells(), 1) << "the trap's tone, with no sound device, is the bell";
}

// No key is sent here: both the notice and the return of the menu have to come from the size
// change alone. Sizes are given as rows, then columns.
TEST_F(ZorabelInTerminal, ResizeRepaintsAndTooSmallShowsANotice) {
  withBook();
  ZorabelOnEmulatedTerminal program(directory_);
  auto& screen = program.terminal();
  ASSERT_TRUE(program.pumpUntil([&] { return highlighted(screen, 3); }, 3 * second));
  program.resize(20, 60);
  ASSERT_TRUE(
      program.pumpUntil([&] { return screen.rowText(1).find("80") != std::string::npos; }, second))
      << screen.rowText(1);
  program.resize(25, 80);
  // Rows 3 and 25 together show that the repaint has reached the bottom of the screen and not just
  // its top.
  ASSERT_TRUE(program.pumpUntil(
      [&] { return highlighted(screen, 3) && rowStartsWith(screen, 25, "[ESC] - EXIT"); }, second));
  EXPECT_EQ(screen.rowText(1).substr(0, 18), "           ZORABEL");
}

// All rows one after another: a line longer than a row reads whole.
std::string screenText(EmulatedTerminal& terminal) {
  std::string text;
  for (int r = 1; r <= terminal.rows(); ++r)
    text += terminal.rowText(r);
  return text;
}

TEST_F(ZorabelInTerminal, MissingBookIsCreatedAndSaidOnceTheTerminalIsGivenBack) {
  ZorabelOnEmulatedTerminal program(directory_);
  auto& screen = program.terminal();
  ASSERT_TRUE(program.pumpUntil([&] { return highlighted(screen, 3); }, 3 * second));
  EXPECT_EQ(screenText(screen).find("no book"), std::string::npos) << "not over the screen";
  // The file is already there while the menu is up; only the message about it waits for the end.
  EXPECT_TRUE(fs::exists(directory_ / "tomarind.rnd"));
  kill(program.pid(), SIGTERM);
  ASSERT_TRUE(program.pumpUntil([&] { return program.exitStatus().has_value(); }, 3 * second));
  // The condition is never true, so this reads for the whole 100 ms, and its false result is
  // expected. Output written just before the exit may still be on its way when the status is seen.
  program.pumpUntil([] { return false; }, std::chrono::milliseconds(100));  // the last bytes
  EXPECT_EQ(program.exitStatus(), 0);
  // The path is resolved first, since the temporary directory may be reached through a symbolic
  // link while the message names the real one.
  const std::string said = "zorabel: no book was found in '" + fs::canonical(directory_).string() +
                           "'; an empty tomarind.rnd was created there";
  EXPECT_NE(screenText(screen).find(said), std::string::npos) << screenText(screen);
  EXPECT_TRUE(rowStartsWith(screen, 1, "           ZORABEL")) << "the last screen stays";
}

TEST_F(ZorabelInTerminal, SigtermEndsWithStatusZeroAndGivesTheTerminalBack) {
  withBook();
  ZorabelOnEmulatedTerminal program(directory_);
  auto& screen = program.terminal();
  ASSERT_TRUE(program.pumpUntil([&] { return highlighted(screen, 3); }, 3 * second));
  kill(program.pid(), SIGTERM);
  ASSERT_TRUE(program.pumpUntil([&] { return program.exitStatus().has_value(); }, 3 * second));
  EXPECT_EQ(program.exitStatus(), 0);
  EXPECT_TRUE(program.modesGivenBack());
  EXPECT_TRUE(rowStartsWith(screen, 25, "[ESC] - EXIT")) << "the last screen stays";
  EXPECT_EQ(screenText(screen).find("no book"), std::string::npos) << "the book was there";
}

}  // namespace
}  // namespace zorabel
