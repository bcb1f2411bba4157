// The real zorabel against what a hostile or unlucky run does to it: signals of every kind,
// a terminal whose output is stopped, bells by the page, other code writing to stderr.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/BuiltPrograms.h"
#include "harness/PtyProgram.h"
#include "harness/TempDirectory.h"
#include "tests/terminal/ZorabelOnEmulatedTerminal.h"
#include "tests/terminal/EmulatedTerminal.h"

namespace zorabel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::EmulatedTerminal;
using testing::EnvironmentChange;
using testing::quietEnvironment;
using testing::TempDirectory;
using testing::ZorabelOnEmulatedTerminal;

constexpr auto second = std::chrono::milliseconds(1000);

using testing::programPath;
using testing::sampleBook;

// The menu is up: its first entry highlighted, the exit key named at the foot.
bool showsMenu(EmulatedTerminal& terminal) {
  const VTermColor background = terminal.cell(3, 1).background;
  return VTERM_COLOR_IS_INDEXED(&background) && background.indexed.idx == 7 &&
         terminal.rowText(25).rfind("[ESC] - EXIT", 0) == 0;
}

// After the last switch to the alternate screen and the last hiding of the cursor, the
// program switched back and showed the cursor.
::testing::AssertionResult screenGivenBack(const std::string& output) {
  const auto after = [&](const char* undo, const char* done) {
    const auto last = output.rfind(done);
    return last != std::string::npos && output.find(undo, last) != std::string::npos;
  };
  if (!after("\x1b[?1049l", "\x1b[?1049h"))
    return ::testing::AssertionFailure() << "left on the alternate screen";
  if (!after("\x1b[?25h", "\x1b[?25l"))
    return ::testing::AssertionFailure() << "the cursor left hidden";
  return ::testing::AssertionSuccess();
}

// The program with a part that writes to standard error when the test says so.
std::vector<EnvironmentChange> withForeignErrorWriter() {
  auto environment = quietEnvironment();
  environment.push_back({"LD_PRELOAD", FOREIGN_ERROR_WRITER});
  // A sanitizer build wants its runtime loaded first, and a preloaded part comes before it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  environment.push_back(
      {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"});
  return environment;
}

class Robustness : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(programPath()) || !fs::exists(sampleBook()))
      GTEST_SKIP() << "needs " << programPath() << " and " << sampleBook();
    fs::copy_file(sampleBook(), directory_ / "tomarind.rnd");
  }
  TempDirectory directory_;
};

// The wait status once the program has ended, reading none of its output meanwhile.
std::optional<int> waitWithoutReading(testing::PtyProgram& pty, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!pty.status() && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return pty.status();
}

// Frames stuck behind output stopped as Scroll Lock stops it, or behind a terminal that no
// longer reads; the signal still ends the run, and the modes come back though no byte that
// restores the screen can be written.
TEST_F(Robustness, SignalsEndTheRunWhileTheTerminalTakesNoOutput) {
  enum class Block { outputStopped, readerStopped };
  for (const Block block : {Block::outputStopped, Block::readerStopped}) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      const std::string what =
          std::string(block == Block::outputStopped ? "stopped output, " : "reader stopped, ") +
          sigabbrev_np(signal);
      ZorabelOnEmulatedTerminal program(directory_.path());
      ASSERT_TRUE(program.pumpUntil([&] { return showsMenu(program.terminal()); }, 3 * second));
      const int slave = open(ptsname(program.pty().master()), O_RDWR | O_NOCTTY);
      ASSERT_GE(slave, 0);
      if (block == Block::outputStopped) {
        ASSERT_EQ(tcflow(slave, TCOOFF), 0);
        for (int i = 0; i < 3; ++i)
          program.key(VTERM_KEY_DOWN);
        program.pty().readDuring(std::chrono::milliseconds(100));
      } else {
        program.key(VTERM_KEY_ENTER);
        // Far more pages than the terminal holds, each seen on its own (typed ahead, keys
        // are dropped).
        for (int page = 0; page < 200; ++page) {
          program.key(VTERM_KEY_PAGEDOWN);
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }
      const auto sent = Clock::now();
      kill(program.pid(), signal);
      const auto status = waitWithoutReading(program.pty(), 3 * second);
      const auto took = std::chrono::duration<double>(Clock::now() - sent).count();
      tcflow(slave, TCOON);
      close(slave);
      ASSERT_TRUE(status.has_value()) << what << ": went unheard";
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << what;
      EXPECT_TRUE(program.modesGivenBack()) << what;
      RecordProperty("seconds_to_exit, " + what, std::to_string(took));
    }
  }
}

TEST_F(Robustness, SighupSentByHandGivesTheTerminalBack) {
  ZorabelOnEmulatedTerminal program(directory_.path());
  ASSERT_TRUE(program.pumpUntil([&] { return showsMenu(program.terminal()); }, 3 * second));
  kill(program.pid(), SIGHUP);
  const auto status = program.pty().waitForExit(3 * second);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_TRUE(program.modesGivenBack());
  EXPECT_TRUE(screenGivenBack(program.output()));
  EXPECT_EQ(program.terminal().rowText(25).rfind("[ESC] - EXIT", 0), 0u) << "the last screen stays";
}

// Signals that end a process and that the program has no use for end the run as SIGTERM
// does, and then the process as the signal would.
class DeadlySignal : public Robustness, public ::testing::WithParamInterface<int> {};

TEST_P(DeadlySignal, GivesTheTerminalBackThenEndsTheProcessAsTheSignalWould) {
  const int signal = GetParam();
  ZorabelOnEmulatedTerminal program(directory_.path());
  ASSERT_TRUE(program.pumpUntil([&] { return showsMenu(program.terminal()); }, 3 * second));
  kill(program.pid(), signal);
  const auto status = program.pty().waitForExit(3 * second);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == signal) << "status " << *status;
  EXPECT_TRUE(program.modesGivenBack());
  EXPECT_TRUE(screenGivenBack(program.output()));
  EXPECT_EQ(program.terminal().rowText(25).rfind("[ESC] - EXIT", 0), 0u) << "the last screen stays";
}

std::string signalName(const ::testing::TestParamInfo<int>& info) {
  if (info.param >= SIGRTMIN)
    return "RTMIN_plus_" + std::to_string(info.param - SIGRTMIN);
  return sigabbrev_np(info.param);
}

INSTANTIATE_TEST_SUITE_P(Robustness, DeadlySignal,
                         ::testing::Values(SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                           SIGPROF, SIGPWR, SIGSTKFLT, SIGIO, SIGRTMIN,
                                           SIGRTMIN + 1, SIGRTMAX),
                         signalName);

// A book whose every byte is the bell character: each of its pages is 1600 of them.
TEST_F(Robustness, APageOfBellsRingsOnce) {
  testing::writeFile(directory_ / "tomarind.rnd", std::string(10301 * 80, '\a'));
  ZorabelOnEmulatedTerminal program(directory_.path());
  auto& screen = program.terminal();
  ASSERT_TRUE(program.pumpUntil([&] { return showsMenu(program.terminal()); }, 3 * second));
  const int before = screen.bells();
  program.key(VTERM_KEY_ENTER);
  ASSERT_TRUE(program.pumpUntil([&] { return screen.bells() > before; }, second));
  for (int page = 0; page < 3; ++page) {
    program.key(VTERM_KEY_PAGEDOWN);
    program.pty().readUntilQuiet(std::chrono::milliseconds(200), 2 * second);
  }
  program.pty().readUntilQuiet(std::chrono::milliseconds(200), 2 * second);
  EXPECT_LE(screen.bells() - before, 4) << "four pages shown";
}

// Another part of the process writes to standard error while the screen is up: nothing
// of it reaches the screen, and all of it shows once the terminal is given back.
TEST_F(Robustness, ForeignWriteToStandardErrorWaitsUntilTheTerminalIsGivenBack) {
  const auto environment = withForeignErrorWriter();
  ZorabelOnEmulatedTerminal program(directory_.path(), environment);
  auto& screen = program.terminal();
  ASSERT_TRUE(program.pumpUntil([&] { return showsMenu(program.terminal()); }, 3 * second));
  testing::writeFile(directory_ / "write-to-stderr", "");
  ASSERT_TRUE(
      program.pumpUntil([&] { return fs::exists(directory_.path() / "written"); }, 3 * second));
  program.key(VTERM_KEY_DOWN);  // a frame drawn after it
  program.pty().readUntilQuiet(std::chrono::milliseconds(100), second);
  const std::string line = "foreign complaint on stderr";
  EXPECT_EQ(program.output().find(line), std::string::npos) << "written on the screen";
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(screen.rowText(row).find("foreign"), std::string::npos) << "row " << row;
  kill(program.pid(), SIGTERM);
  ASSERT_TRUE(program.pty().waitForExit(3 * second).has_value());
  const auto shown = program.output().find(line);
  ASSERT_NE(shown, std::string::npos) << "what was written is lost";
  EXPECT_GT(shown, program.output().rfind("\x1b[?1049l"))
      << "shown before the screen was given back";
  EXPECT_TRUE(screenGivenBack(program.output()));
}

TEST_F(Robustness, KeptStandardErrorDoesNotHoldTheEndWhileOutputIsStopped) {
  const auto environment = withForeignErrorWriter();
  ZorabelOnEmulatedTerminal program(directory_.path(), environment);
  ASSERT_TRUE(program.pumpUntil([&] { return showsMenu(program.terminal()); }, 3 * second));
  testing::writeFile(directory_ / "write-to-stderr", "");
  ASSERT_TRUE(
      program.pumpUntil([&] { return fs::exists(directory_.path() / "written"); }, 3 * second));
  const int slave = open(ptsname(program.pty().master()), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  ASSERT_EQ(tcflow(slave, TCOOFF), 0);
  kill(program.pid(), SIGTERM);
  const auto status = waitWithoutReading(program.pty(), 3 * second);
  tcflow(slave, TCOON);
  close(slave);
  ASSERT_TRUE(status.has_value()) << "held by what standard error kept";
  EXPECT_TRUE(program.modesGivenBack());
}

}  // namespace
}  // namespace zorabel
