// ZorabelOnEmulatedTerminal: the built zorabel in a pseudo-terminal whose other end is
// libvterm, which takes its output and answers its questions as a terminal would.
#pragma once

#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "harness/PtyProgram.h"
#include "tests/support/BuiltPrograms.h"
#include "tests/terminal/EmulatedTerminal.h"

namespace zorabel::testing {

// What the terminal does with the program's request to grow.
enum class GrowRequest { ignored, honoured };

// A terminal of the kind given, with no sound device, whatever this machine has: every tone
// rings the bell.
inline std::vector<EnvironmentChange> quietEnvironment(const std::string& term = "xterm-256color") {
  return {{"TERM", term},
          {"LANG", "C.UTF-8"},
          {"COLORTERM", std::nullopt},
          {"SSH_CONNECTION", std::nullopt},
          {"SSH_TTY", std::nullopt},
          {"SDL_AUDIODRIVER", "zorabel-no-such-driver"}};
}

// The same, but as over SSH, where every tone rings the bell from the first one on (with no
// device found, the first tone of a run is lost in the search for one).
inline std::vector<EnvironmentChange> bellEnvironment(const std::string& term = "xterm-256color") {
  std::vector<EnvironmentChange> environment = quietEnvironment(term);
  for (auto& change : environment) {
    if (change.first == "SSH_CONNECTION")
      change.second = "192.0.2.1 50000 192.0.2.2 22";
  }
  return environment;
}

class ZorabelOnEmulatedTerminal {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ZorabelOnEmulatedTerminal(
      const std::filesystem::path& directory,
      const std::vector<EnvironmentChange>& environment = quietEnvironment(), PtySize size = {},
      GrowRequest grow = GrowRequest::ignored, const std::filesystem::path& program = programPath())
      : pty_(program, directory, environment, size),
        terminal_(size.rows, size.columns),
        grow_(grow) {
    pty_.onOutput([this](std::string_view bytes) { take(bytes); });
  }

  EmulatedTerminal& terminal() { return terminal_; }
  PtyProgram& pty() { return pty_; }
  const std::string& output() const { return pty_.output(); }
  pid_t pid() const { return pty_.pid(); }
  // The sizes the program asked the terminal to grow to, in order.
  const std::vector<PtySize>& growRequests() const { return growRequests_; }

  termios modesNow() const {
    termios now{};
    tcgetattr(pty_.master(), &now);
    return now;
  }
  // The terminal's modes are as the program found them.
  bool modesGivenBack() const {
    const termios now = modesNow();
    const termios& before = pty_.initialModes();
    return now.c_iflag == before.c_iflag && now.c_oflag == before.c_oflag &&
           now.c_cflag == before.c_cflag && now.c_lflag == before.c_lflag;
  }

  // Reads what the program writes until `done` holds or the time runs out.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      if (done())
        return true;
      if (!pty_.readFor(std::chrono::milliseconds(20)) && pty_.status())
        return done();
    }
    return done();
  }

  // Keeps reading for `span`, whatever comes.
  void pumpFor(std::chrono::milliseconds span) {
    const auto end = Clock::now() + span;
    pumpUntil([&] { return Clock::now() >= end; }, span + std::chrono::milliseconds(100));
  }

  void send(const std::function<void(EmulatedTerminal&)>& typing) {
    typing(terminal_);
    answer();
  }
  void key(VTermKey key) {
    terminal_.key(key);
    answer();
  }

  void resize(int rows, int columns) {
    terminal_.resize(rows, columns);
    winsize window{};
    window.ws_row = static_cast<unsigned short>(rows);
    window.ws_col = static_cast<unsigned short>(columns);
    ioctl(pty_.master(), TIOCSWINSZ, &window);
  }

  // The exit status, or 128 + the signal that ended it; none while it runs.
  std::optional<int> exitStatus() {
    const auto status = pty_.status();
    if (!status)
      return std::nullopt;
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
  }

  // Waits for the program to end and reads what it wrote last; its exit status, or none.
  std::optional<int> awaitExitStatus(std::chrono::milliseconds limit) {
    pumpUntil([&] { return pty_.status().has_value(); }, limit);
    if (!pty_.status())
      return std::nullopt;
    while (pty_.readFor(std::chrono::milliseconds(50))) {
    }
    return exitStatus();
  }

 private:
  void take(std::string_view bytes) {
    terminal_.feed(std::string(bytes));
    answer();
    if (bytes.find("\x1b[8;") == std::string_view::npos)
      return;  // no request begins here, so none is whole here
    static const std::regex request("\x1b\\[8;([0-9]+);([0-9]+)t");
    const std::string text(bytes);
    for (std::sregex_iterator it(text.begin(), text.end(), request), end; it != end; ++it) {
      const PtySize wanted{std::stoi((*it)[1]), std::stoi((*it)[2])};
      growRequests_.push_back(wanted);
      if (grow_ == GrowRequest::honoured)
        resize(wanted.rows, wanted.columns);
    }
  }

  void answer() {
    const std::string reply = terminal_.takeOutput();
    if (!reply.empty() && !pty_.status())
      pty_.send(reply);
  }

  PtyProgram pty_;
  EmulatedTerminal terminal_;
  GrowRequest grow_;
  std::vector<PtySize> growRequests_;
};

}  // namespace zorabel::testing
