// The real zorabel in an 80x25 pseudo-terminal, with libvterm as the terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/BuiltPrograms.h"
#include "tests/support/PtySession.h"
#include "tests/terminal/EmulatedTerminal.h"

namespace zorabel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::EmulatedTerminal;

using testing::programPath;
using testing::sampleBook;

// zorabel in a pseudo-terminal of 80x25, its output fed to libvterm, which answers its
// questions as a terminal would.
class Session {
 public:
  explicit Session(const fs::path& directory)
      : pty_(programPath(), directory,
             {{"TERM", "xterm-256color"},
              {"LANG", "C.UTF-8"},
              {"COLORTERM", std::nullopt},
              // No sound device, whatever this machine has: every tone rings the bell.
              {"SSH_CONNECTION", std::nullopt},
              {"SSH_TTY", std::nullopt},
              {"SDL_AUDIODRIVER", "zorabel-no-such-driver"}}) {
    before_ = pty_.initialModes();
    pty_.onOutput([this](std::string_view bytes) {
      terminal_.feed(std::string(bytes));
      answer();
    });
  }

  EmulatedTerminal& terminal() { return terminal_; }
  const termios& modesBefore() const { return before_; }
  termios modesNow() const {
    termios now{};
    tcgetattr(pty_.master(), &now);
    return now;
  }
  pid_t pid() const { return pty_.pid(); }

  // Reads what the program writes until `done` holds or the time runs out.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      if (done())
        return true;
      const bool read = pty_.readFor(std::chrono::milliseconds(20));
      if (!read && pty_.status())
        return done();
    }
    return done();
  }

  void send(const std::function<void(EmulatedTerminal&)>& typing) {
    typing(terminal_);
    answer();
  }

  void resize(int rows, int columns) {
    terminal_.resize(rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(pty_.master(), TIOCSWINSZ, &size);
  }

  // The exit status, or 128 + the signal that ended it; none while it runs.
  std::optional<int> exitStatus() {
    const auto status = pty_.status();
    if (!status)
      return std::nullopt;
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
  }

 private:
  void answer() {
    const std::string reply = terminal_.takeOutput();
    if (!reply.empty() && !pty_.status())
      pty_.send(reply);
  }

  testing::PtySession pty_;
  termios before_{};
  EmulatedTerminal terminal_;
};

class ZorabelInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(programPath()) || !fs::exists(sampleBook())) {
      GTEST_SKIP() << "needs " << programPath() << " and " << sampleBook();
    }
    directory_ = fs::temp_directory_path() /
                 ("zorabel-e2e-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(directory_);
  }
  void TearDown() override { fs::remove_all(directory_); }

  void withBook() { fs::copy_file(sampleBook(), directory_ / "tomarind.rnd"); }

  fs::path directory_;
};

bool rowStartsWith(EmulatedTerminal& terminal, int row, const std::string& text) {
  return terminal.rowText(row).compare(0, text.size(), text) == 0;
}

bool highlighted(EmulatedTerminal& terminal, int row) {
  const VTermColor background = terminal.cell(row, 1).background;
  return VTERM_COLOR_IS_INDEXED(&background) && background.indexed.idx == 7;
}

bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag;
}

constexpr auto second = std::chrono::milliseconds(1000);

TEST_F(ZorabelInTerminal, StartsOnTheMenuMovesThroughPagesAndEndsOnTheNoticeWithStatusZero) {
  withBook();
  Session session(directory_);
  auto& screen = session.terminal();
  ASSERT_TRUE(session.pumpUntil([&] { return highlighted(screen, 3); }, 3 * second));
  EXPECT_EQ(screen.rowText(1).substr(0, 18), "           ZORABEL");
  EXPECT_EQ(screen.rowText(2).substr(22, 19), "browser by Pollimar");
  EXPECT_TRUE(rowStartsWith(screen, 25, "[ESC] - EXIT"));
  EXPECT_FALSE(highlighted(screen, 4));

  session.send([](EmulatedTerminal& t) { t.key(VTERM_KEY_DOWN); });
  ASSERT_TRUE(
      session.pumpUntil([&] { return highlighted(screen, 4) && !highlighted(screen, 3); }, second));

  const std::string menuRow5 = screen.rowText(5);
  session.send([](EmulatedTerminal& t) { t.key(VTERM_KEY_ENTER); });
  ASSERT_TRUE(session.pumpUntil([&] { return !highlighted(screen, 4); }, second));
  const std::string pageRow4 = screen.rowText(4);
  session.send([](EmulatedTerminal& t) { t.key(VTERM_KEY_DOWN); });
  ASSERT_TRUE(session.pumpUntil([&] { return screen.rowText(3) == pageRow4; }, second))
      << "one line down moves the page up by a row";

  session.send([](EmulatedTerminal& t) { t.key(VTERM_KEY_ESCAPE); });
  ASSERT_TRUE(session.pumpUntil([&] { return screen.rowText(5) == menuRow5; }, second));
  session.send([](EmulatedTerminal& t) { t.key(VTERM_KEY_ESCAPE); });
  ASSERT_TRUE(
      session.pumpUntil([&] { return screen.rowText(24).find("PLEASE WAIT") == 0; }, 2 * second));
  ASSERT_TRUE(session.pumpUntil([&] { return session.exitStatus().has_value(); }, 15 * second));
  EXPECT_EQ(session.exitStatus(), 0);
  // The notice stays on the normal screen, the count at 10.
  EXPECT_NE(screen.rowText(24).find("10"), std::string::npos) << screen.rowText(24);
  EXPECT_TRUE(rowStartsWith(screen, 3, "The materials being browsed"));
  EXPECT_TRUE(sameModes(session.modesNow(), session.modesBefore()));
}

TEST_F(ZorabelInTerminal, BookThatCannotBeOpenedEndsThroughTheErrorTrap) {
  fs::create_directory(directory_ / "tomarind.rnd");  // neither readable as a file nor creatable
  Session session(directory_);
  auto& screen = session.terminal();
  ASSERT_TRUE(session.pumpUntil([&] { return rowStartsWith(screen, 3, "ERROR"); }, 3 * second));
  EXPECT_TRUE(rowStartsWith(screen, 4, "DATA FILE AND PROGRAM IN SAME DIRECTORY?"));
  EXPECT_TRUE(rowStartsWith(screen, 1, "           ZORABEL"));
  ASSERT_TRUE(session.pumpUntil([&] { return session.exitStatus().has_value(); }, 8 * second));
  EXPECT_EQ(session.exitStatus(), 0);
  EXPECT_TRUE(rowStartsWith(screen, 3, "ERROR")) << "the message stays on the normal screen";
  EXPECT_TRUE(sameModes(session.modesNow(), session.modesBefore()));
  EXPECT_EQ(screen.bells(), 1) << "the trap's tone, with no sound device, is the bell";
}

TEST_F(ZorabelInTerminal, ResizeRepaintsAndTooSmallShowsANotice) {
  withBook();
  Session session(directory_);
  auto& screen = session.terminal();
  ASSERT_TRUE(session.pumpUntil([&] { return highlighted(screen, 3); }, 3 * second));
  session.resize(20, 60);
  ASSERT_TRUE(
      session.pumpUntil([&] { return screen.rowText(1).find("80") != std::string::npos; }, second))
      << screen.rowText(1);
  session.resize(25, 80);
  ASSERT_TRUE(session.pumpUntil(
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
  Session session(directory_);
  auto& screen = session.terminal();
  ASSERT_TRUE(session.pumpUntil([&] { return highlighted(screen, 3); }, 3 * second));
  EXPECT_EQ(screenText(screen).find("no book"), std::string::npos) << "not over the screen";
  EXPECT_TRUE(fs::exists(directory_ / "tomarind.rnd"));
  kill(session.pid(), SIGTERM);
  ASSERT_TRUE(session.pumpUntil([&] { return session.exitStatus().has_value(); }, 3 * second));
  session.pumpUntil([] { return false; }, std::chrono::milliseconds(100));  // the last bytes
  EXPECT_EQ(session.exitStatus(), 0);
  const std::string said = "zorabel: no book was found in '" + fs::canonical(directory_).string() +
                           "'; an empty tomarind.rnd was created there";
  EXPECT_NE(screenText(screen).find(said), std::string::npos) << screenText(screen);
  EXPECT_TRUE(rowStartsWith(screen, 1, "           ZORABEL")) << "the last screen stays";
}

TEST_F(ZorabelInTerminal, SigtermEndsWithStatusZeroAndGivesTheTerminalBack) {
  withBook();
  Session session(directory_);
  auto& screen = session.terminal();
  ASSERT_TRUE(session.pumpUntil([&] { return highlighted(screen, 3); }, 3 * second));
  kill(session.pid(), SIGTERM);
  ASSERT_TRUE(session.pumpUntil([&] { return session.exitStatus().has_value(); }, 3 * second));
  EXPECT_EQ(session.exitStatus(), 0);
  EXPECT_TRUE(sameModes(session.modesNow(), session.modesBefore()));
  EXPECT_TRUE(rowStartsWith(screen, 25, "[ESC] - EXIT")) << "the last screen stays";
  EXPECT_EQ(screenText(screen).find("no book"), std::string::npos) << "the book was there";
}

}  // namespace
}  // namespace zorabel
