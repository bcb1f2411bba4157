// The real zorabel in pseudo-terminals of many sizes, with libvterm as the terminal; the
// screens it must show come from zorabel-replay, run on the same keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "hosts/terminal/ScreenWriter.h"
#include "hosts/terminal/TerminalHost.h"
#include "harness/TempDirectory.h"
#include "tests/terminal/ZorabelOnEmulatedTerminal.h"
#include "tests/terminal/EmulatedTerminal.h"
#include "tests/terminal/GridOnTerminal.h"
#include "tests/terminal/ReplayScreens.h"
#include "tests/terminal/TmuxCapture.h"

namespace zorabel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::commandOutput;
using testing::EmulatedTerminal;
using testing::GrowRequest;
using testing::quietEnvironment;
using testing::showsGrid;
using testing::TmuxCapture;
using testing::VTermCell;
using testing::ZorabelOnEmulatedTerminal;

constexpr auto second = std::chrono::milliseconds(1000);

// The features the emulated terminal is checked with: a plain sixteen-colour terminal.
TerminalFeatures sixteenColours() {
  return TerminalFeatures{};
}

// Waits for `grid` at the top left of the terminal; the last mismatch when it never came.
::testing::AssertionResult shows(ZorabelOnEmulatedTerminal& program, const CellGrid& grid,
                                 std::chrono::milliseconds limit = second) {
  EmulatedTerminal& terminal = program.terminal();
  program.pumpUntil([&] { return static_cast<bool>(showsGrid(terminal, grid, sixteenColours())); },
                    limit);
  return showsGrid(terminal, grid, sixteenColours());
}

class SizedTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::programsAndBookBuilt())
      GTEST_SKIP() << "needs zorabel, zorabel-replay and the sample book built";
    fs::copy_file(testing::sampleBook(), directory_.path() / "tomarind.rnd");
  }

  std::vector<testing::ReplayScreen> replay(const std::vector<std::string>& keys) {
    return testing::replayScreens(directory_.path(), keys);
  }

  testing::TempDirectory directory_;
};

std::string sizeName(TerminalSize size) {
  return std::to_string(size.columns) + "x" + std::to_string(size.rows);
}

// ---- Terminals large enough: the screen exact at the top left, blank beyond it.

class LargeEnough : public SizedTerminal,
                    public ::testing::WithParamInterface<std::tuple<const char*, TerminalSize>> {};

TEST_P(LargeEnough, MenuAndPagesAreExactAtTheTopLeftAndNothingShowsBeyond) {
  const auto& [term, size] = GetParam();
  const auto screens = replay({"down", "enter", "down", "pgdn"});
  ASSERT_GE(screens.size(), 5u);
  ZorabelOnEmulatedTerminal program(directory_.path(), quietEnvironment(term),
                                    {size.rows, size.columns});
  ASSERT_TRUE(shows(program, screens[0].cells, 3 * second)) << "the menu";
  const std::array<VTermKey, 4> keys = {VTERM_KEY_DOWN, VTERM_KEY_ENTER, VTERM_KEY_DOWN,
                                        VTERM_KEY_PAGEDOWN};
  for (std::size_t k = 0; k < keys.size(); ++k) {
    program.send([&](EmulatedTerminal& t) { t.key(keys[k]); });
    ASSERT_TRUE(shows(program, screens[k + 1].cells)) << "after key " << k + 1;
  }
  // Made larger while it runs: cleared and painted again.
  program.resize(size.rows + 5, size.columns + 7);
  EXPECT_TRUE(shows(program, screens[4].cells)) << "after growing";
  EXPECT_TRUE(program.growRequests().empty()) << "a terminal large enough is not asked to grow";
}

std::string largeName(
    const ::testing::TestParamInfo<std::tuple<const char*, TerminalSize>>& param) {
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
    return "ZORABEL needs a terminal of 80x25; this one is " + sizeName(size) +
           ". Please enlarge it.";
  }

  // The notice, wrapped to the width, each row in the terminal's own colours.
  static ::testing::AssertionResult showsNotice(const EmulatedTerminal& terminal,
                                                TerminalSize size) {
    std::string joined;
    for (int r = 1; r <= terminal.rows(); ++r) {
      std::string row = terminal.rowText(r);
      for (int c = 1; c <= terminal.columns(); ++c) {
        const VTermColor background = terminal.cell(r, c).background;
        if (!VTERM_COLOR_IS_DEFAULT_BG(&background))
          return ::testing::AssertionFailure() << "coloured at (" << r << ", " << c << ")";
      }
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
  ASSERT_TRUE(program.pumpUntil([&] { return showsNotice(terminal, size); }, 3 * second))
      << showsNotice(terminal, size).message();
  ASSERT_EQ(program.growRequests().size(), 1u);
  EXPECT_EQ(program.growRequests()[0].rows, 25);
  EXPECT_EQ(program.growRequests()[0].columns, std::max(size.columns, 80)) << "wider stays";
  // Escape twice would leave the menu and end the program, unseen.
  for (const VTermKey key : {VTERM_KEY_ESCAPE, VTERM_KEY_ESCAPE, VTERM_KEY_DOWN}) {
    program.send([&](EmulatedTerminal& t) { t.key(key); });
    program.pumpFor(std::chrono::milliseconds(150));
  }
  EXPECT_FALSE(program.pty().status().has_value()) << "a key acted while the notice was up";
  EXPECT_EQ(terminal.bells(), 1);
  EXPECT_TRUE(showsNotice(terminal, size));

  program.resize(25, 80);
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
  kill(program.pty().pid(), SIGTERM);
  EXPECT_EQ(program.awaitExitStatus(3 * second), 0);
  EXPECT_TRUE(showsGrid(terminal, screens[0].cells, sixteenColours()));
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
  EXPECT_EQ(program.pty().output().find("needs a terminal"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TooSmall,
                         ::testing::Values(TerminalSize{24, 80}, TerminalSize{20, 60},
                                           TerminalSize{10, 120}),
                         [](const ::testing::TestParamInfo<TerminalSize>& param) {
                           return sizeName(param.param);
                         });

// ---- The notice's text.

TEST(SizeNotice, FitsEveryWidthAndKeepsEveryWord) {
  const std::string full =
      "ZORABEL needs a terminal of 80x25; this one is 80x24. Please enlarge it.";
  EXPECT_EQ(sizeNotice({24, 80}), std::vector<std::string>{full});
  EXPECT_EQ(sizeNotice({20, 30}),
            (std::vector<std::string>{"ZORABEL needs a terminal of", "80x25; this one is 30x20.",
                                      "Please enlarge it."}));
  for (int width = 1; width <= 100; ++width) {
    const auto lines = sizeNotice({200, width});
    std::string joined;
    for (const auto& line : lines) {
      EXPECT_LE(line.size(), static_cast<std::size_t>(width));
      EXPECT_FALSE(line.empty());
      joined += line;
    }
    std::string text = full;
    text.replace(text.find("80x24"), 5, std::to_string(width) + "x200");
    std::erase(text, ' ');
    std::erase(joined, ' ');
    EXPECT_EQ(joined, text) << "width " << width;
  }
  EXPECT_EQ(sizeNotice({2, 10}).size(), 2u) << "no more lines than rows";
}

// ---- Under a real tmux, whose terminal entry has no back-colour erase.

class UnderTmux : public SizedTerminal {
 protected:
  static constexpr TerminalSize size{40, 120};

  void SetUp() override {
    if (!commandOutput("tmux -V 2>/dev/null"))
      GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
    SizedTerminal::SetUp();
  }
  void TearDown() override {
    if (started_)
      tmux("kill-server");
  }

  // zorabel in a detached tmux window; the pane stays open after it ends, so that what it
  // leaves can be read.
  void start() {
    const std::string program = "cd '" + directory_.path().string() +
                                "' && env TERM=tmux-256color LANG=C.UTF-8 COLORTERM= "
                                "SDL_AUDIODRIVER=zorabel-no-such-driver '" +
                                testing::programPath("zorabel").string() +
                                "'; echo $? > status; sleep 60";
    started_ = tmux("new-session -d -s zorabel -x " + std::to_string(size.columns) + " -y " +
                    std::to_string(size.rows) + " \"" + program + "\"")
                   .has_value();
  }

  std::optional<std::string> tmux(const std::string& arguments) {
    return commandOutput("env LANG=C.UTF-8 tmux -S '" + (directory_.path() / "tmux").string() +
                         "' -f /dev/null " + arguments + " 2>&1");
  }

  TmuxCapture capture() {
    return TmuxCapture(tmux("capture-pane -p -e -N -t zorabel").value_or(""), size);
  }

  ::testing::AssertionResult shows(const CellGrid& grid, std::chrono::milliseconds limit = second) {
    const auto end = Clock::now() + limit;
    for (;;) {
      auto result = showsGrid(capture().shown(), grid, sixteenColours());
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
    const TmuxCapture now = capture();
    for (int c = 1; c <= screenColumns; ++c) {
      const VTermCell cell = now.shown().cell(countRow, c);
      counting[countRow - 1][c - 1].character =
          cell.character == 0 ? ' ' : static_cast<std::uint8_t>(cell.character);
    }
    notice = showsGrid(now.shown(), counting, sixteenColours());
    if (notice)
      break;
    usleep(30'000);
  }
  ASSERT_TRUE(notice) << "the closing notice";
  EXPECT_EQ(testing::rowText(capture().shown(), countRow).substr(0, 13), "PLEASE WAIT: ");

  const auto exitBy = Clock::now() + 15 * second;
  while (!ended() && Clock::now() < exitBy)
    usleep(50'000);
  ASSERT_TRUE(ended());
  EXPECT_EQ(testing::readFile(directory_ / "status"), "0\n");
  EXPECT_TRUE(shows(last)) << "the screen left at the end";
}

}  // namespace
}  // namespace zorabel
