// PtyProgram: one run of a program in a pseudo-terminal (80 by 25 unless told), for end-to-end
// checks.
#pragma once

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <poll.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorabel::testing {

// A variable to set (a value) or to remove (none) in the program's environment.
using EnvironmentChange = std::pair<std::string, std::optional<std::string>>;

struct PtySize {
  int rows = 25;
  int columns = 80;
};

class PtyProgram {
 public:
  using Clock = std::chrono::steady_clock;

  PtyProgram(const std::filesystem::path& program, const std::filesystem::path& directory,
             const std::vector<EnvironmentChange>& changes, PtySize size = {}) {
    winsize window{};
    window.ws_row = static_cast<unsigned short>(size.rows);
    window.ws_col = static_cast<unsigned short>(size.columns);
    // The modes are read before the child exists: a program that starts quickly could
    // otherwise have changed them already.
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &window) != 0)
      return;
    tcgetattr(master_, &initialModes_);
    started_ = Clock::now();
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      if (login_tty(slave) != 0)
        _exit(127);
      runChild(program, directory, changes);
    }
    close(slave);
  }

  ~PtyProgram() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
      close(master_);
  }

  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  int master() const { return master_; }
  // The terminal's modes as the program found them.
  const termios& initialModes() const { return initialModes_; }
  // Called with each piece of output as it is read (a terminal emulator to feed, say).
  void onOutput(std::function<void(std::string_view)> handler) { onOutput_ = std::move(handler); }
  Clock::time_point startedAt() const { return started_; }
  Clock::time_point lastOutputAt() const { return lastOutput_; }
  const std::string& output() const { return output_; }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = write(master_, bytes.data(), bytes.size());
      if (written <= 0)
        return;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  // Reads until no output has come for `quiet`, or `limit` has passed; false at the limit.
  bool readUntilQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      if (!readFor(quiet) && !output_.empty())
        return true;
    }
    return false;
  }

  // Reads for `span`, keeping the program's output flowing.
  void readDuring(std::chrono::milliseconds span) {
    const auto deadline = Clock::now() + span;
    while (Clock::now() < deadline) {
      readFor(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    }
  }

  // Waits for the program to end by itself, reading its output; its wait status or none.
  std::optional<int> waitForExit(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!status_ && Clock::now() < deadline) {
      readFor(std::chrono::milliseconds(20));
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_)
        status_ = status;
    }
    return status_;
  }

  // The program's wait status once it has ended; never waits.
  std::optional<int> status() {
    int status = 0;
    if (!status_ && waitpid(pid_, &status, WNOHANG) == pid_)
      status_ = status;
    return status_;
  }

  // One wait for output of at most `span`; false when none came.
  bool readFor(std::chrono::milliseconds span) {
    pollfd watched{master_, POLLIN, 0};
    if (poll(&watched, 1, static_cast<int>(span.count())) <= 0)
      return false;
    char buffer[8192];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) {
      // The program has gone; wait out the span so callers do not spin.
      usleep(static_cast<useconds_t>(span.count()) * 1000);
      return false;
    }
    output_.append(buffer, static_cast<std::size_t>(got));
    lastOutput_ = Clock::now();
    if (onOutput_)
      onOutput_(std::string_view(buffer, static_cast<std::size_t>(got)));
    return true;
  }

  std::optional<int> terminate(std::chrono::milliseconds limit) {
    kill(pid_, SIGTERM);
    return waitForExit(limit);
  }

 private:
  [[noreturn]] static void runChild(const std::filesystem::path& program,
                                    const std::filesystem::path& directory,
                                    const std::vector<EnvironmentChange>& changes) {
    for (const auto& [name, value] : changes) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    if (chdir(directory.c_str()) == 0) {
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }

  int master_ = -1;
  termios initialModes_{};
  pid_t pid_ = -1;
  std::optional<int> status_;
  Clock::time_point started_;
  Clock::time_point lastOutput_;
  std::string output_;
  std::function<void(std::string_view)> onOutput_;
};

}  // namespace zorabel::testing
