// The real zorabel in pseudo-terminals of many sizes, with libvterm as the terminal; the
// screens it must show come from zorabel-replay, run on the same keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "harness/TempDirectory.h"
#include "hosts/terminal/ScreenWriter.h"
#include "hosts/terminal/TerminalHost.h"
#include "tests/terminal/EmulatedTerminal.h"
#include "tests/terminal/GridOnTerminal.h"
#include "tests/terminal/ReplayScreens.h"
#include "tests/terminal/TmuxCapture.h"
#include "tests/terminal/ZorabelOnEmulatedTerminal.h"

namespace zorabel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::bellEnvironment;
using testing::commandOutput;
using testing::EmulatedTerminal;
using testing::GrowRequest;
using testing::quietEnvironment;
using testing::showsGrid;
using testing::TmuxCapture;
using testing::VTermCell;
using testing::ZorabelOnEmulatedTerminal;

// The unit of the time limits: one for a screen after a key, three for the first screen, fifteen
// for a closing notice to run out.
constexpr auto second = std::chrono::milliseconds(1000);

// The features the emulated terminal is checked with: a plain sixteen-colour terminal.
TerminalFeatures sixteenColours() {
  // Relies on the default colour mode being sixteen; coloursOf leans on the same default for names
  // other than plain xterm.
  return TerminalFeatures{};
}

// How the program shows colours under `term`: bright as bold where it has only 8.
TerminalFeatures coloursOf(const std::string& term) {
  TerminalFeatures features;
  // The whole name is compared: xterm-256color keeps the default.
  if (term == "xterm")
    features.colours = ColourMode::eight;
  return features;
}

// Waits for `grid` at the top left of the terminal; the last mismatch when it never came.
::testing::AssertionResult shows(ZorabelOnEmulatedTerminal& program, const CellGrid& grid,
                                 std::chrono::milliseconds limit = second) {
  // The outcome of the wait is dropped and the grid compared once more, because that last
  // comparison carries the mismatch for the failure message. Colours are compared as sixteen here,
  // so tests that expect eight or direct bring a comparison of their own.
  EmulatedTerminal& terminal = program.terminal();
  program.pumpUntil([&] { return static_cast<bool>(showsGrid(terminal, grid, sixteenColours())); },
                    limit);
  return showsGrid(terminal, grid, sixteenColours());
}

// Gives each test a directory with its own copy of the book. The replay and the real program both
// run in it, so they read the same data.
class SizedTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and keeps the test body from running. The multiplexer fixtures
    // look for their tool first and then call this.
    if (!testing::programsAndBookBuilt())
      GTEST_SKIP() << "needs zorabel, zorabel-replay and the sample book built";
    fs::copy_file(testing::sampleBook(), directory_.path() / "tomarind.rnd");
  }

  // Element 0 is the screen before any key and element k + 1 the one after keys[k], so n keys need
  // n + 1 elements. When the keys leave the program, the last element has the event "exit".
  std::vector<testing::ReplayScreen> replay(const std::vector<std::string>& keys) {
    return testing::replayScreens(directory_.path(), keys);
  }

  // Belongs to the fixture, so it outlives the programs that tests hold as locals, and it is still
  // there in TearDown, where the multiplexers are reached through sockets inside it.
  testing::TempDirectory directory_;
};

// Columns come first here, while TerminalSize is filled rows first: TerminalSize{24, 79} becomes
// "79x24".
std::string sizeName(TerminalSize size) {
  return std::to_string(size.columns) + "x" + std::to_string(size.rows);
}

// ---- A terminal under TERM=xterm that keeps 24-bit colours, which its entry does not say:
// asked, it answers, and the screen is painted again in the exact colours.

TEST_F(SizedTerminal, XtermThatKeeps24BitColoursIsAskedAndShowsThemAfterItsAnswer) {
  const auto screens = replay({"down"});
  ASSERT_GE(screens.size(), 2u);
  TerminalFeatures direct;
  direct.colours = ColourMode::direct;
  // Both runs have the same TERM. Without an answer the colours must stay those of the entry,
  // bright shown as bold.
  struct Run {
    bool answers;
    TerminalFeatures shown;
  };
  for (const Run run : {Run{true, direct}, Run{false, coloursOf("xterm")}}) {
    ZorabelOnEmulatedTerminal program(directory_.path(), testing::quietEnvironment("xterm"));
    // Switched on before anything is pumped, so that the question finds the terminal ready to
    // answer.
    if (run.answers)
      program.terminal().answerRenditionQuestions();
    // An answering terminal may first show the entry's colours, which do not match run.shown; the
    // wait goes on until the second painting has replaced them.
    const auto showsIn = [&](const CellGrid& grid) {
      program.pumpUntil(
          [&] { return static_cast<bool>(showsGrid(program.terminal(), grid, run.shown)); },
          3 * second);
      return showsGrid(program.terminal(), grid, run.shown);
    };
    EXPECT_TRUE(showsIn(screens[0].cells)) << "the menu, answered " << run.answers;
    program.send([](EmulatedTerminal& t) { t.key(VTERM_KEY_DOWN); });
    // A screen written after the answer must use the new colours too, not just the repainted one.
    EXPECT_TRUE(showsIn(screens[1].cells)) << "after Down, answered " << run.answers;
  }
}

// ---- Terminals large enough: the screen exact at the top left, blank beyond it.

class LargeEnough : public SizedTerminal,
                    public ::testing::WithParamInterface<std::tuple<const char*, TerminalSize>> {};

TEST_P(LargeEnough, MenuAndPagesAreExactAtTheTopLeftAndNothingShowsBeyond) {
  const auto& [term, size] = GetParam();
  // These names and the VTermKey array below must list the same keys in the same order, since
  // screens[k + 1] is expected after keys[k].
  const auto screens = replay({"down", "enter", "down", "pgdn"});
  ASSERT_GE(screens.size(), 5u);
  ZorabelOnEmulatedTerminal program(directory_.path(), quietEnvironment(term),
                                    {size.rows, size.columns});
  // Stops the test if the menu never comes; keys sent to a program that is not yet showing it
  // would make each later mismatch meaningless.
  ASSERT_TRUE(shows(program, screens[0].cells, 3 * second)) << "the menu";
  const std::array<VTermKey, 4> keys = {VTERM_KEY_DOWN, VTERM_KEY_ENTER, VTERM_KEY_DOWN,
                                        VTERM_KEY_PAGEDOWN};
  for (std::size_t k = 0; k < keys.size(); ++k) {
    program.send([&](EmulatedTerminal& t) { t.key(keys[k]); });
    ASSERT_TRUE(shows(program, screens[k + 1].cells)) << "after key " << k + 1;
  }
  // Made larger while it runs: cleared and painted again.
  program.resize(size.rows + 5, size.columns + 7);
  // No key was sent since the last page, so the grid is still screens[4]. From 25x80 the terminal
  // has grown to 30 rows and 87 columns.
  EXPECT_TRUE(shows(program, screens[4].cells)) << "after growing";
  EXPECT_TRUE(program.growRequests().empty()) << "a terminal large enough is not asked to grow";
}

std::string largeName(
    const ::testing::TestParamInfo<std::tuple<const char*, TerminalSize>>& param) {
  // GoogleTest takes only letters, digits and underscores in these names, hence the replaced
  // hyphens: xterm-256color with 25 rows and 80 columns gives xterm_256color_80x25.
  std::string term = std::get<0>(param.param);
  for (char& c : term) {
    if (c == '-')
      c = '_';
  }
  return term + "_" + sizeName(std::get<1>(param.param));
}

// xterm-256color erases in the current background; tmux-256color does not say it does.
INSTANTIATE_TEST_SUITE_P(
    Sizes, LargeEnough,
    ::testing::Combine(::testing::Values("xterm-256color", "tmux-256color"),
                       ::testing::Values(TerminalSize{25, 80}, TerminalSize{25, 81},
                                         TerminalSize{40, 120}, TerminalSize{60, 200})),
    largeName);

// ---- Terminals too small for the screen.

class TooSmall : public SizedTerminal, public ::testing::WithParamInterface<TerminalSize> {
 protected:
  static std::string noticeText(TerminalSize size) {
    // One unwrapped line with single blanks, to be compared with the rows that showsNotice joins.
    // Where the lines break is left to the SizeNotice test.
    return "ZORABEL needs a terminal of 80x25; this one is " + sizeName(size) +
           ". Please enlarge it, or press Ctrl+C to quit.";
  }

  // The notice, wrapped to the width, each row in the terminal's own colours.
  static ::testing::AssertionResult showsNotice(const EmulatedTerminal& terminal,
                                                TerminalSize size) {
    // Rows are stripped at the right and joined by one blank, which puts back the blank lost at a
    // line break. Empty rows are passed over, so the place of the notice on the screen is not part
    // of the check.
    std::string joined;
    for (int r = 1; r <= terminal.rows(); ++r) {
      std::string row = terminal.rowText(r);
      for (int c = 1; c <= terminal.columns(); ++c) {
        // Looks at blank cells as well: a background left over from another screen would show even
        // where there is no text.
        const VTermColor background = terminal.cell(r, c).background;
        if (!VTERM_COLOR_IS_DEFAULT_BG(&background))
          return ::testing::AssertionFailure() << "coloured at (" << r << ", " << c << ")";
      }
      // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row
      // is erased.
      row.erase(row.find_last_not_of(' ') + 1);
      if (!row.empty())
        joined += (joined.empty() ? "" : " ") + row;
    }
    if (joined != noticeText(size))
      return ::testing::AssertionFailure() << "shows: " << joined;
    return ::testing::AssertionSuccess();
  }
};

TEST_P(TooSmall, ShowsTheNoticeDropsKeysWithOneBellAndShowsTheScreenOnceLargeEnough) {
  const TerminalSize size = GetParam();
  const auto screens = replay({"down"});
  ZorabelOnEmulatedTerminal program(directory_.path(), quietEnvironment(),
                                    {size.rows, size.columns});
  auto& terminal = program.terminal();
  // The message runs the comparison again, as pumpUntil tells only whether the notice came, not
  // what stood there instead.
  ASSERT_TRUE(program.pumpUntil([&] { return showsNotice(terminal, size); }, 3 * second))
      << showsNotice(terminal, size).message();
  ASSERT_EQ(program.growRequests().size(), 1u);
  EXPECT_EQ(program.growRequests()[0].rows, 25);
  // A terminal of 60 columns is asked to become 80 wide, one of 120 to stay at 120.
  EXPECT_EQ(program.growRequests()[0].columns, std::max(size.columns, 80)) << "wider stays";
  // Escape twice would leave the menu and end the program, unseen.
  for (const VTermKey key : {VTERM_KEY_ESCAPE, VTERM_KEY_ESCAPE, VTERM_KEY_DOWN}) {
    program.send([&](EmulatedTerminal& t) { t.key(key); });
    // A fixed time, because a dropped key changes nothing on the screen that could be waited for.
    program.pumpFor(std::chrono::milliseconds(150));
  }
  EXPECT_FALSE(program.pty().status().has_value()) << "a key acted while the notice was up";
  // Three keys were dropped, yet only the first may ring.
  EXPECT_EQ(terminal.bells(), 1);
  EXPECT_TRUE(showsNotice(terminal, size));

  program.resize(25, 80);
  // The replay's menu before any key: had one of the dropped keys been kept for later, Down would
  // have moved the selection or Escape left the menu.
  ASSERT_TRUE(shows(program, screens[0].cells)) << "the menu as it was";
  program.send([](EmulatedTerminal& t) { t.key(VTERM_KEY_DOWN); });
  EXPECT_TRUE(shows(program, screens[1].cells)) << "keys act again";
}

TEST_P(TooSmall, EndingLeavesTheTopLeftOfTheLastScreenUnwrapped) {
  const TerminalSize size = GetParam();
  const auto screens = replay({});
  ZorabelOnEmulatedTerminal program(directory_.path(), quietEnvironment(),
                                    {size.rows, size.columns});
  auto& terminal = program.terminal();
  ASSERT_TRUE(program.pumpUntil([&] { return showsNotice(terminal, size); }, 3 * second));
  // Sent only once the notice is up, so the program has to replace it with the real screen on its
  // way out.
  kill(program.pty().pid(), SIGTERM);
  EXPECT_EQ(program.awaitExitStatus(3 * second), 0);
  // No key was sent, so the replay's first screen is also the last one the program had. The
  // terminal is too small for all of it, which is why the rows must be cut at its edge and not
  // wrapped.
  EXPECT_TRUE(showsGrid(terminal, screens[0].cells, sixteenColours(), screens[0].cursor.row));
}

// The keys are dropped there anyway: Ctrl+C leaves, even though the reader was never seen.
TEST_P(TooSmall, CtrlCAtTheNoticeQuitsWithStatusZeroAndGivesTheTerminalBack) {
  const TerminalSize size = GetParam();
  ZorabelOnEmulatedTerminal program(directory_.path(), quietEnvironment(),
                                    {size.rows, size.columns});
  auto& terminal = program.terminal();
  ASSERT_TRUE(program.pumpUntil([&] { return showsNotice(terminal, size); }, 3 * second));
  // Typed as a key with its modifier, through the terminal's keyboard, not delivered as a signal
  // as in the test above.
  program.send([](EmulatedTerminal& t) { t.character('c', VTERM_MOD_CTRL); });
  EXPECT_EQ(program.awaitExitStatus(3 * second), 0);
  for (int r = 1; r <= terminal.rows(); ++r) {
    // Blank over the full width, as before the start: rowText keeps trailing blanks, so the string
    // has to be as long as the row. Unlike after SIGTERM, no last screen is left behind.
    EXPECT_EQ(terminal.rowText(r), std::string(static_cast<std::size_t>(size.columns), ' '))
        << "the normal screen as it was, row " << r;
  }
}

// Asked to grow, the terminal does: the screen comes without a notice.
TEST_P(TooSmall, TerminalThatGrowsWhenAskedShowsTheScreenAndNoNotice) {
  const TerminalSize size = GetParam();
  const auto screens = replay({});
  ZorabelOnEmulatedTerminal program(directory_.path(), quietEnvironment(),
                                    {size.rows, size.columns}, GrowRequest::honoured);
  ASSERT_TRUE(shows(program, screens[0].cells, 3 * second));
  EXPECT_EQ(program.terminal().rows(), 25);
  EXPECT_EQ(program.terminal().columns(), std::max(size.columns, 80));
  // Searches all that was ever written, since a notice painted over at once would escape a look at
  // the screen. The narrowest size here has 60 columns, and the phrase ends at column 24 of the
  // notice's first line, so wrapping does not split it.
  EXPECT_EQ(program.pty().output().find("needs a terminal"), std::string::npos);
}

// One row short but a column narrow too: no row can be left out to fit.
INSTANTIATE_TEST_SUITE_P(Sizes, TooSmall,
                         ::testing::Values(TerminalSize{23, 80}, TerminalSize{24, 79},
                                           TerminalSize{20, 60}, TerminalSize{10, 120}),
                         [](const ::testing::TestParamInfo<TerminalSize>& param) {
                           return sizeName(param.param);
                         });

// ---- One row short: the screen with a blank row left out.

// The screen as a terminal one row short shows it: `row` left out, the rows below moved up.
CellGrid leftOut(const CellGrid& grid, int row) {
  // With row 23 left out, rows 1 to 22 stay, 24 becomes 23 and 25 becomes 24. The last row of the
  // result keeps its default cells; it lies below a terminal of 24 rows.
  CellGrid shown{};
  int to = 0;
  for (int r = 1; r <= screenRows; ++r) {
    if (r != row)
      shown[to++] = grid[r - 1];
  }
  return shown;
}

class OneRowShort : public SizedTerminal, public ::testing::WithParamInterface<int> {
 protected:
  // The parameter is the width alone; the height is fixed at one row less than the screen needs.
  TerminalSize size() const { return {24, GetParam()}; }
};

TEST_P(OneRowShort, MenuPagesAndClosingNoticeShowEveryRowButTwentyThree) {
  // Ten keys give eleven screens: 0 is the menu, 1 to 5 follow the Downs, 6 to 8 are pages, 9 is
  // the menu again and 10 the exit.
  const auto screens =
      replay({"down", "down", "down", "down", "down", "enter", "down", "pgdn", "esc", "esc"});
  ASSERT_EQ(screens.size(), 11u);
  // This terminal would grow if it were asked, so a needless request would also spoil the
  // comparisons with a screen one row short.
  ZorabelOnEmulatedTerminal program(directory_.path(), bellEnvironment(),
                                    {size().rows, size().columns}, GrowRequest::honoured);
  ASSERT_TRUE(shows(program, leftOut(screens[0].cells, 23), 3 * second)) << "the menu";
  EXPECT_TRUE(program.growRequests().empty()) << "the screen fits: nothing to ask";
  // Holds the first eight of the ten keys. The two Escapes are sent one by one below, as Ctrl+C
  // goes between and the last one ends the program.
  const std::array<VTermKey, 8> keys = {VTERM_KEY_DOWN, VTERM_KEY_DOWN,    VTERM_KEY_DOWN,
                                        VTERM_KEY_DOWN, VTERM_KEY_DOWN,    VTERM_KEY_ENTER,
                                        VTERM_KEY_DOWN, VTERM_KEY_PAGEDOWN};
  for (std::size_t k = 0; k < keys.size(); ++k) {
    program.send([&](EmulatedTerminal& t) { t.key(keys[k]); });
    ASSERT_TRUE(shows(program, leftOut(screens[k + 1].cells, 23))) << "after key " << k + 1;
  }
  // Ctrl+C is only a key while the screen shows: the page view sounds its tone, the bell here.
  program.send([](EmulatedTerminal& t) { t.character('c', VTERM_MOD_CTRL); });
  // The bell is the sign that the key was handled. The replay has no such key, and screens[9] is
  // still the right one afterwards because the screen has not changed.
  ASSERT_TRUE(program.pumpUntil([&] { return program.terminal().bells() > 0; }, 3 * second));
  EXPECT_FALSE(program.pty().status().has_value());
  program.send([](EmulatedTerminal& t) { t.key(VTERM_KEY_ESCAPE); });
  ASSERT_TRUE(shows(program, leftOut(screens[9].cells, 23))) << "back in the menu";
  program.send([](EmulatedTerminal& t) { t.key(VTERM_KEY_ESCAPE); });
  // A long limit: after the last Escape the closing notice counts before the program ends.
  EXPECT_EQ(program.awaitExitStatus(15 * second), 0);
  const testing::ReplayScreen& last = screens.back();
  ASSERT_EQ(last.event, "exit");
  ASSERT_EQ(last.cursor.row, 25);
  // The notice and its count, row 25 on the terminal's last row, the cursor there.
  EXPECT_TRUE(showsGrid(program.terminal(), leftOut(last.cells, 23), sixteenColours(), 24));
  // The emulator counts rows from 0, the replay from 1. Its cursor row 25 moves up to 24 with row
  // 23 gone.
  EXPECT_EQ(program.terminal().cursor().row + 1, 24);
}

TEST_P(OneRowShort, ErrorTrapShowsEveryRowButTwentyThree) {
  testing::TempDirectory unreadable;
  // A directory under the book's name exists but cannot be read as a file, which leads into the
  // error trap. It lies in a directory of its own, because the fixture's already holds a good
  // copy.
  fs::create_directory(unreadable.path() / "tomarind.rnd");
  const auto screens = testing::replayScreens(unreadable.path(), {});
  ASSERT_FALSE(screens.empty());
  ZorabelOnEmulatedTerminal program(unreadable.path(), quietEnvironment(),
                                    {size().rows, size().columns});
  ASSERT_TRUE(shows(program, leftOut(screens.front().cells, 23), 3 * second)) << "the message";
  // No key is sent: the program has to end by itself after showing the message.
  EXPECT_EQ(program.awaitExitStatus(8 * second), 0);
  EXPECT_TRUE(showsGrid(program.terminal(), leftOut(screens.back().cells, 23), sixteenColours(),
                        screens.back().cursor.row));
}

// The only parameter is the width, so the name adds the fixed 24 rows: "80x24" and "120x24".
INSTANTIATE_TEST_SUITE_P(Widths, OneRowShort, ::testing::Values(80, 120),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return std::to_string(param.param) + "x24";
                         });

TEST(RowToLeaveOut, StaysWhileBlankPrefersTwentyThreeAndGivesUpWhenNoneIsBlank) {
  // Rows 1 to 22 are filled and row 25 gets a single character, which is enough to make it not
  // blank. That leaves 23 and 24 to choose from. Indices are one less than the row numbers.
  CellGrid menu{};
  for (int r = 1; r <= 22; ++r)
    menu[r - 1].fill(Cell{'x', 7});
  menu[24][0] = Cell{'[', 4};
  CellGrid full = menu;
  full[22].fill(Cell{'E', 7});
  full[23].fill(Cell{'D', 7});
  CellGrid blueBlanks = menu;
  // Spaces whose attribute differs from a default cell's: leaving this row out would visibly drop
  // something, so 24 is expected.
  blueBlanks[22].fill(Cell{' ', 0x17});
  CellGrid errorBelowPage = menu;
  errorBelowPage[22][0] = Cell{'E', 7};
  CellGrid gapAt21 = menu;  // rows 21, 23 and 24 blank
  gapAt21[20].fill(Cell{});
  // Together with gapAt21 this shows when an earlier choice is given up. From 24 to 23 just blank
  // rows are crossed and the picture stays the same, so the preferred row is taken again. From 21
  // to 23, the filled row 22 would jump from the terminal's row 21 to 22, so 21 stays.
  CellGrid scrolledUp = menu;  // rows 21 to 24 blank
  scrolledUp[20].fill(Cell{});
  scrolledUp[21].fill(Cell{});
  struct Case {
    const char* what;
    // A reference, so the grids above must outlive the table; all of them are locals of this test.
    const CellGrid& cells;
    // Empty when no row was left out before; an empty `expected` means that no row can be spared.
    std::optional<int> before;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {"the first screen", menu, std::nullopt, 23},
      {"row 23 written: the nearest blank row", errorBelowPage, 23, 24},
      {"the row before stays while it is blank", gapAt21, 21, 21},
      {"moving across blank rows shows nothing new", scrolledUp, 24, 23},
      {"a blank of another colour is not blank", blueBlanks, std::nullopt, 24},
      {"nothing blank", full, 23, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rowToLeaveOut(c.cells, c.before), c.expected) << c.what;
}

// ---- The notice's text.

TEST(SizeNotice, FitsEveryWidthAndKeepsEveryWord) {
  const std::string full =
      "ZORABEL needs a terminal of 80x25; this one is 80x24. Please enlarge "
      "it, or press Ctrl+C to quit.";
  // The first line has 75 characters; " press" would make it 81, one more than the width.
  EXPECT_EQ(sizeNotice({24, 80}),
            (std::vector<std::string>{
                "ZORABEL needs a terminal of 80x25; this one is 80x24. Please enlarge it, or",
                "press Ctrl+C to quit."}));
  // "ZORABEL needs a terminal of" takes 27 of the 30 columns, and " 80x25;" would need seven more.
  EXPECT_EQ(sizeNotice({20, 30}),
            (std::vector<std::string>{"ZORABEL needs a terminal of", "80x25; this one is 30x20.",
                                      "Please enlarge it, or press", "Ctrl+C to quit."}));
  for (int width = 1; width <= 100; ++width) {
    // 200 rows keep the line limit out of play: at width 1 the notice needs a line for each of its
    // 80 characters that are not blanks.
    const auto lines = sizeNotice({200, width});
    std::string joined;
    for (const auto& line : lines) {
      EXPECT_LE(line.size(), static_cast<std::size_t>(width));
      EXPECT_FALSE(line.empty());
      joined += line;
    }
    std::string text = full;
    // Finds the size of this terminal, 80x24, and not the required 80x25 that stands before it.
    text.replace(text.find("80x24"), 5, std::to_string(width) + "x200");
    // Blanks go from both sides because a break between words swallows one, while a break inside a
    // word longer than the width has none to swallow.
    std::erase(text, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, text) << "width " << width;
  }
  // Here the text needs more lines than there are rows, so the rest is cut off.
  EXPECT_EQ(sizeNotice({2, 10}).size(), 2u) << "no more lines than rows";
}

// ---- Under a real tmux, whose terminal entry has no back-colour erase.

class UnderTmux : public SizedTerminal {
 protected:
  // Tests change these two before start(), which builds the command from them; capture() and
  // shows() read them again later, so they must not change in between.
  TerminalSize size{40, 120};
  std::string term = "tmux-256color";

  void SetUp() override {
    // Asked before the base SetUp, so that a machine without tmux skips without looking for the
    // programs or copying the book.
    if (!commandOutput("tmux -V 2>/dev/null"))
      GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
    SizedTerminal::SetUp();
  }
  void TearDown() override {
    // Ends the pane and its sleeping shell as well. The flag keeps a skipped test from calling a
    // server that was never started.
    if (started_)
      tmux("kill-server");
  }

  // zorabel in a detached tmux window; the pane stays open after it ends, so that what it
  // leaves can be read.
  void start() {
    // The shell changes to the book's directory, so the relative `status` is written there once
    // zorabel has ended, and ended() looks for that file. COLORTERM is emptied so that a value
    // from the surrounding shell cannot switch on direct colours, and the audio driver named does
    // not exist.
    const std::string program = "cd '" + directory_.path().string() + "' && env TERM=" + term +
                                " LANG=C.UTF-8 COLORTERM= "
                                "SDL_AUDIODRIVER=zorabel-no-such-driver '" +
                                testing::programPath("zorabel").string() +
                                "'; echo $? > status; sleep 60";
    started_ = tmux("new-session -d -s zorabel -x " + std::to_string(size.columns) + " -y " +
                    std::to_string(size.rows) + " \"" + program + "\"")
                   .has_value();
  }

  std::optional<std::string> tmux(const std::string& arguments) {
    // A socket in the test's directory and an empty configuration keep this server apart from any
    // that the user runs, and from the user's settings.
    return commandOutput("env LANG=C.UTF-8 tmux -S '" + (directory_.path() / "tmux").string() +
                         "' -f /dev/null " + arguments + " 2>&1");
  }

  TmuxCapture capture() {
    // -e keeps the colours as escape sequences and -N the trailing blanks, both needed to compare
    // cells. A failed capture becomes an empty string, which shows() treats as one more mismatch
    // and tries again.
    return TmuxCapture(tmux("capture-pane -p -e -N -t zorabel").value_or(""), size);
  }

  ::testing::AssertionResult shows(const CellGrid& grid, std::chrono::milliseconds limit = second,
                                   int ownColoursFrom = screenRows + 1) {
    // tmux does not report when the pane changes, so it is captured again every 30 ms. The clock
    // is read after the comparison, so there is at least one capture. The default of
    // ownColoursFrom lies below the last row and so covers none.
    const auto end = Clock::now() + limit;
    for (;;) {
      auto result = showsGrid(capture().shown(), grid, coloursOf(term), ownColoursFrom);
      if (result || Clock::now() >= end)
        return result;
      usleep(30'000);
    }
  }

  bool ended() const { return fs::exists(directory_.path() / "status"); }

  bool started_ = false;
};

TEST_F(UnderTmux, MenuPageClosingNoticeAndLastScreenReadBackExact) {
  const auto screens = replay({"down", "enter", "down", "esc", "esc"});
  ASSERT_GE(screens.size(), 6u);
  const CellGrid& last = screens.back().cells;
  ASSERT_EQ(screens.back().event, "exit");
  start();
  ASSERT_TRUE(started_);
  ASSERT_TRUE(shows(screens[0].cells, 3 * second)) << "the menu";
  // The fifth key, the last Escape, is left out: what follows it is a running count, which no
  // single replay screen matches.
  const std::array<const char*, 4> keys = {"Down", "Enter", "Down", "Escape"};
  for (std::size_t k = 0; k < keys.size(); ++k) {
    tmux(std::string("send-keys -t zorabel ") + keys[k]);
    ASSERT_TRUE(shows(screens[k + 1].cells)) << "after " << keys[k];
  }
  tmux("send-keys -t zorabel Escape");
  // The notice's count runs: every row but the count's is the last screen's already.
  CellGrid counting = last;
  const int countRow = 24;
  const auto end = Clock::now() + 2 * second;
  ::testing::AssertionResult notice = ::testing::AssertionFailure();
  while (!ended() && Clock::now() < end) {
    // The same capture supplies the count's row and is then compared. With two captures the count
    // could move on between them and fail a correct screen.
    const TmuxCapture now = capture();
    for (int c = 1; c <= screenColumns; ++c) {
      const VTermCell cell = now.shown().cell(countRow, c);
      // An empty cell reads as 0, where the grid holds a space.
      counting[countRow - 1][c - 1].character =
          cell.character == 0 ? ' ' : static_cast<std::uint8_t>(cell.character);
    }
    notice = showsGrid(now.shown(), counting, sixteenColours());
    if (notice)
      break;
    usleep(30'000);
  }
  ASSERT_TRUE(notice) << "the closing notice";
  // Checks the one row whose characters the loop took from the screen itself. The thirteen
  // characters stop before the number, which keeps changing.
  EXPECT_EQ(testing::rowText(capture().shown(), countRow).substr(0, 13), "PLEASE WAIT: ");

  const auto exitBy = Clock::now() + 15 * second;
  while (!ended() && Clock::now() < exitBy)
    usleep(50'000);
  ASSERT_TRUE(ended());
  EXPECT_EQ(testing::readFile(directory_ / "status"), "0\n");
  EXPECT_TRUE(shows(last, second, screens.back().cursor.row)) << "the screen left at the end";
}

// Both end their screens with row 23 blank: a pane of 24 rows shows all the rest.
TEST_F(UnderTmux, OneRowShortTheClosingNoticeAndItsEndShowEveryRowButTwentyThree) {
  // Set before start(), so that both the pane and the command use them.
  size = {24, 80};
  term = "xterm-256color";
  // Escape in the menu leads straight to the closing notice, so two screens are enough here.
  const auto screens = replay({"esc"});
  ASSERT_EQ(screens.back().event, "exit");
  start();
  ASSERT_TRUE(started_);
  ASSERT_TRUE(shows(leftOut(screens[0].cells, 23), 3 * second)) << "the menu";
  tmux("send-keys -t zorabel Escape");
  const auto exitBy = Clock::now() + 15 * second;
  while (!ended() && Clock::now() < exitBy)
    usleep(50'000);
  ASSERT_TRUE(ended());
  EXPECT_EQ(testing::readFile(directory_ / "status"), "0\n");
  EXPECT_TRUE(shows(leftOut(screens.back().cells, 23), second, 24)) << "the notice, count at 10";
}

TEST_F(UnderTmux, OneRowShortTheErrorTrapShowsEveryRowButTwentyThree) {
  size = {24, 80};
  term = "xterm-256color";
  // Swapped in the fixture's own directory, since start() runs there, and before replay(), so that
  // both programs meet the same unreadable book.
  fs::remove(directory_.path() / "tomarind.rnd");
  fs::create_directory(directory_.path() / "tomarind.rnd");
  const auto screens = replay({});
  start();
  ASSERT_TRUE(started_);
  ASSERT_TRUE(shows(leftOut(screens.front().cells, 23), 3 * second)) << "the message";
  const auto exitBy = Clock::now() + 8 * second;
  while (!ended() && Clock::now() < exitBy)
    usleep(50'000);
  ASSERT_TRUE(ended());
  EXPECT_TRUE(shows(leftOut(screens.back().cells, 23), second, screens.back().cursor.row));
}

// ---- The same walk through the menu and the pages in real multiplexers, under TERM naming
// the terminal outside them as well as their own. Every key changes the screen: after a key
// that does not (Left), the next could come while the program is busy, which drops it.

struct WalkKey {
  // One key in three spellings: for zorabel-replay, for tmux's send-keys and for libvterm. All
  // three must mean the same key, or the real program and the replay drift apart.
  const char* replay;
  const char* tmux;
  VTermKey vterm;
};

// Five Downs and Enter open a page, the next four move within it, and the single Escape returns to
// the menu. The program is thus still running after the last key, and ending it is left to the
// cleanup.
constexpr std::array<WalkKey, 11> walk = {{{"down", "Down", VTERM_KEY_DOWN},
                                           {"down", "Down", VTERM_KEY_DOWN},
                                           {"down", "Down", VTERM_KEY_DOWN},
                                           {"down", "Down", VTERM_KEY_DOWN},
                                           {"down", "Down", VTERM_KEY_DOWN},
                                           {"enter", "Enter", VTERM_KEY_ENTER},
                                           {"down", "Down", VTERM_KEY_DOWN},
                                           {"pgdn", "PageDown", VTERM_KEY_PAGEDOWN},
                                           {"up", "Up", VTERM_KEY_UP},
                                           {"end", "End", VTERM_KEY_END},
                                           {"esc", "Escape", VTERM_KEY_ESCAPE}}};

// The replay's screens for the walk, as a terminal of `rows` shows them.
std::vector<CellGrid> walkScreens(const fs::path& directory, int rows) {
  std::vector<std::string> keys;
  for (const WalkKey& key : walk)
    keys.push_back(key.replay);
  std::vector<CellGrid> screens;
  // Fits terminals of at least 25 rows or exactly 24, since a single row is left out. The result
  // has one grid more than `walk` has keys, the menu being first.
  for (const auto& screen : testing::replayScreens(directory, keys))
    screens.push_back(rows < screenRows ? leftOut(screen.cells, 23) : screen.cells);
  return screens;
}

using WalkParam = std::tuple<const char*, TerminalSize>;

std::string walkName(const ::testing::TestParamInfo<WalkParam>& param) {
  std::string term = std::get<0>(param.param);
  std::replace(term.begin(), term.end(), '-', '_');
  return term + "_" + sizeName(std::get<1>(param.param));
}

class WalkUnderTmux : public UnderTmux, public ::testing::WithParamInterface<WalkParam> {};

TEST_P(WalkUnderTmux, EveryScreenIsExactAfterEveryKey) {
  // Copied into the fixture first, as start(), capture() and shows() take both from there.
  term = std::get<0>(GetParam());
  size = std::get<1>(GetParam());
  const auto screens = walkScreens(directory_.path(), size.rows);
  ASSERT_GE(screens.size(), walk.size() + 1);
  start();
  ASSERT_TRUE(started_);
  ASSERT_TRUE(shows(screens[0], 3 * second)) << "the menu";
  for (std::size_t k = 0; k < walk.size(); ++k) {
    tmux(std::string("send-keys -t zorabel ") + walk[k].tmux);
    ASSERT_TRUE(shows(screens[k + 1])) << "after key " << k + 1 << ", " << walk[k].tmux;
  }
}

// The sizes are chosen as an exact fit, room to spare on both sides and one row short, each under
// the outside terminal's names and tmux's own.
INSTANTIATE_TEST_SUITE_P(
    Terms, WalkUnderTmux,
    ::testing::Combine(::testing::Values("xterm", "xterm-256color", "tmux-256color"),
                       ::testing::Values(TerminalSize{25, 80}, TerminalSize{40, 120},
                                         TerminalSize{24, 80})),
    walkName);

// GNU screen draws on libvterm, which stands for the terminal outside it.
class WalkUnderScreen : public SizedTerminal, public ::testing::WithParamInterface<WalkParam> {
 protected:
  void SetUp() override {
    if (!commandOutput("screen -v 2>/dev/null"))
      GTEST_SKIP() << "GNU screen is not installed (Debian package screen)";
    SizedTerminal::SetUp();
  }
  // The screen session outlives its client, which the test ends.
  void TearDown() override {
    // Runs after a skipped test too; as the sockets lie in the test's directory, it can reach no
    // other session, and its result does not matter.
    commandOutput("SCREENDIR='" + sockets().string() + "' screen -S zorabel -X quit 2>&1");
  }

  fs::path sockets() const { return directory_.path() / "screens"; }

  // A launcher: screen without its start-up message or status line, running zorabel under
  // `term` in the book's directory.
  fs::path launcher(const std::string& term) {
    fs::create_directory(sockets());
    // screen refuses a socket directory that others can enter.
    fs::permissions(sockets(), fs::perms::owner_all);
    testing::writeFile(directory_.path() / "screenrc", "startup_message off\n");
    const fs::path script = directory_.path() / "launch";
    // `env` comes after screen's options because screen sets a TERM of its own for its windows,
    // and this replaces it. With exec, screen takes the place of the shell, so the process the
    // test started is the screen client itself.
    testing::writeFile(script, "#!/bin/sh\nexport SCREENDIR='" + sockets().string() +
                                   "'\nexec screen -S zorabel -U -c '" +
                                   (directory_.path() / "screenrc").string() +
                                   "' env TERM=" + term + " COLORTERM=truecolor '" +
                                   testing::programPath("zorabel").string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }
};

// COLORTERM says truecolor, as a terminal outside may: screen takes no 24-bit colours.
TEST_P(WalkUnderScreen, EveryScreenIsExactAfterEveryKey) {
  const auto& [term, size] = GetParam();
  const auto screens = walkScreens(directory_.path(), size.rows);
  ASSERT_GE(screens.size(), walk.size() + 1);
  // The terminal outside gets the default quiet environment; the `term` under test is what zorabel
  // sees inside. The launcher is started in place of zorabel.
  ZorabelOnEmulatedTerminal program(directory_.path(), quietEnvironment(),
                                    {size.rows, size.columns}, GrowRequest::ignored,
                                    launcher(term));
  const TerminalFeatures colours = coloursOf(term);
  // Hides the shared shows(), which compares in sixteen colours: plain xterm is expected in eight,
  // and none in direct colours despite COLORTERM.
  const auto shows = [&](const CellGrid& grid, std::chrono::milliseconds limit) {
    program.pumpUntil(
        [&] { return static_cast<bool>(showsGrid(program.terminal(), grid, colours)); }, limit);
    return showsGrid(program.terminal(), grid, colours);
  };
  // Longer than for zorabel alone, as screen has to start first.
  ASSERT_TRUE(shows(screens[0], 5 * second)) << "the menu";
  for (std::size_t k = 0; k < walk.size(); ++k) {
    program.send([&](EmulatedTerminal& t) { t.key(walk[k].vterm); });
    ASSERT_TRUE(shows(screens[k + 1], second)) << "after key " << k + 1 << ", " << walk[k].tmux;
  }
}

// Both sizes hold all 25 rows, so walkScreens returns the replay's grids uncut here.
INSTANTIATE_TEST_SUITE_P(Terms, WalkUnderScreen,
                         ::testing::Combine(::testing::Values("xterm", "xterm-256color"),
                                            ::testing::Values(TerminalSize{25, 80},
                                                              TerminalSize{40, 120})),
                         walkName);

}  // namespace
}  // namespace zorabel
