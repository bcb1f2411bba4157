// Standard error kept off the terminal while the screen is up; each case runs in a child
// process of its own, since it moves that process's descriptor 2.
#include "hosts/terminal/ErrorOutputCapture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/support/TempDirectory.h"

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
  std::string shown;
  char buffer[4096];
  pollfd readable{master, POLLIN, 0};
  while (poll(&readable, 1, 2000) > 0) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0)
      break;
    shown.append(buffer, static_cast<std::size_t>(got));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return {shown, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(ErrorOutputCapture, KeepsWhatIsWrittenUpToItsLimitAndPutsStandardErrorBack) {
  constexpr std::size_t limit = ErrorOutputCapture::limit;
  const auto [shown, code] = runOnTerminal([&](int terminal) {
    ErrorOutputCapture capture(terminal);
    capture.begin();
    if (!capture.capturing())
      return 1;
    writeText("first\n");
    writeText(std::string(limit + 1000, 'x'));  // fails, in part at least, at the limit
    const std::string kept = capture.end();
    if (kept.rfind("first\nxxx", 0) != 0)
      return 2;
    if (kept.size() > limit || kept.size() < limit - 4096)
      return 3;
    return writeText("after\n") ? 0 : 4;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(shown, "after\r\n") << "nothing reaches the terminal while it is kept";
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
