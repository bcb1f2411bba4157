// Standard error kept off the terminal while the screen is up; each case runs in a child
// process of its own, since it moves that process's descriptor 2.
#include "hosts/terminal/ErrorOutputCapture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "harness/TempDirectory.h"

namespace zorabel {
namespace {

bool writeText(const std::string& text) {
  return write(STDERR_FILENO, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Runs `child` with descriptor 2 on the slave of a new pseudo-terminal and `terminal` a
// second descriptor of it; returns what the terminal showed and the child's exit code.
std::pair<std::string, int> runOnTerminal(const std::function<int(int terminal)>& child) {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
    return {"", -1};
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    dup2(slave, STDERR_FILENO);
    _exit(child(open(ttyname(slave), O_RDWR | O_NOCTTY)));
  }
  close(slave);
  // Read until the child's end of the terminal is gone, however slowly it gets there; the
  // minute only stops a child that hangs.
  std::string shown;
  char buffer[4096];
  pollfd readable{master, POLLIN, 0};
  while (poll(&readable, 1, 60'000) > 0) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0)
      break;
    shown.append(buffer, static_cast<std::size_t>(got));
  }
  kill(pid, SIGKILL);  // none left by now, unless it hung
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return {shown, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Writes in pieces of the given sizes cycled, each of a letter of its own so that a piece
// lost or cut shows, until `total` bytes were asked for; returns all of it.
std::string writePieces(const std::vector<std::size_t>& sizes, std::size_t total) {
  std::string asked;
  for (std::size_t i = 0; asked.size() < total; ++i) {
    const std::string piece(sizes[i % sizes.size()], static_cast<char>('a' + i % 26));
    [[maybe_unused]] const auto written = write(STDERR_FILENO, piece.data(), piece.size());
    asked += piece;
  }
  return asked;
}

// However a store refuses what is beyond its limit (a long write cut short, a short one
// failed whole), what was written first is kept: all of the limit, save at most the last
// piece of PIPE_BUF or fewer bytes, which may fail whole.
TEST(ErrorOutputCapture, KeepsTheFirstOfWhatIsWrittenUpToItsLimitAndPutsStandardErrorBack) {
  constexpr std::size_t limit = ErrorOutputCapture::limit;
  struct Case {
    const char* name;
    std::vector<std::size_t> sizes;
    std::size_t total;
    std::size_t mayLose;
  };
  const Case cases[] = {
      {"one long write across the limit", {6, limit + 1000}, limit + 1006, 0},
      {"short writes, one failing whole at the limit", {1000}, 2 * limit, 1000},
      {"writes of just over half a page", {2049}, 2 * limit, 2049},
      {"long and short writes mixed", {5, 70'000, 3, 12'345, 4096}, 4 * limit, 4096},
      {"less than the limit", {100, 3000}, limit / 2, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto [shown, code] = runOnTerminal([&](int terminal) {
      ErrorOutputCapture capture(terminal);
      capture.begin();
      if (!capture.capturing())
        return 1;
      const std::string asked = writePieces(test.sizes, test.total);
      const std::string kept = capture.end();
      const std::size_t whole = std::min(asked.size(), limit);
      if (kept.size() > whole || kept.size() + test.mayLose < whole)
        return 2;
      if (asked.compare(0, kept.size(), kept) != 0)
        return 3;
      return writeText("after\n") ? 0 : 4;
    });
    EXPECT_EQ(code, 0) << "1: not captured, 2: too little or too much kept, 3: not the first";
    EXPECT_EQ(shown, "after\r\n") << "nothing reaches the terminal while it is kept";
  }
}

TEST(ErrorOutputCapture, StandardErrorSentElsewhereIsLeftAlone) {
  testing::TempDirectory dir;
  const std::string log = dir / "log";
  const auto [shown, code] = runOnTerminal([&](int terminal) {
    const int file = open(log.c_str(), O_WRONLY | O_CREAT, 0644);
    dup2(file, STDERR_FILENO);
    ErrorOutputCapture capture(terminal);
    capture.begin();
    const bool left = !capture.capturing();
    writeText("as it comes\n");
    return left ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(testing::readFile(log), "as it comes\n");
  EXPECT_EQ(shown, "");
}

TEST(ErrorOutputCapture, TerminalOpenedOnDescriptorTwoIsNeverMovedAway) {
  const auto [shown, code] = runOnTerminal([](int terminal) {
    dup2(terminal, STDERR_FILENO);
    ErrorOutputCapture capture(STDERR_FILENO);
    capture.begin();
    return !capture.capturing() && writeText("still the terminal\n") ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(shown, "still the terminal\r\n");
}

}  // namespace
}  // namespace zorabel
