// SignalWatch: the signals the terminal host answers, turned into bytes on a pipe it polls.
#pragma once

#include <termios.h>
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

namespace zorabel {

class SignalWatch {
 public:
  // Installs the handlers; the destructor puts the previous ones back. One at a time.
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Readable when a signal has come.
  int fd() const { return readFd_; }
  // The signals that came since the last call, each once, in signal-number order.
  std::vector<int> take();

  // Signals that end a process by default and that the program has no other use for: the
  // run ends for them as for SIGTERM, and then the process dies of the signal.
  static bool isDeadly(int signal);
  // Remembers the deadly signal the run ended for.
  void noteDeadly(int signal) { noted_ = signal; }
  // Once everything is given back: dies of the noted signal, as it would have at once; returns
  // when none was noted.
  void dieOfNotedSignal();

  // Where standard error went while the screen was up (-1: it was left alone).
  struct ErrorOutput {
    int original = -1;
    int store = -1;  // what was written to it meanwhile, read out without waiting
  };

  // What a fatal signal writes to the terminal and the modes it puts back before the
  // process dies: the main loop can no longer do it then. Standard error is pointed back
  // too, with what was kept written to it, so that the crash's own report is seen.
  void setEmergencyRestore(int terminalFd, const termios& modes, const std::string& bytes,
                           ErrorOutput errorOutput);
  void clearEmergencyRestore();

  // Stops the process as SIGTSTP would by default; returns once it is continued.
  static void stopHere();

 private:
  int readFd_ = -1;
  int noted_ = 0;
  std::uint64_t leftIgnored_ = 0;  // bit n - 1: signal n was ignored and is left so
  std::vector<std::pair<int, struct sigaction>> previous_;
};

}  // namespace zorabel
