// SignalWatch: the signals the terminal host answers, turned into bytes on a pipe it polls.
#pragma once

#include <termios.h>
#include <csignal>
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

  // What a fatal signal writes to the terminal and the modes it puts back before the
  // process dies: the main loop can no longer do it then.
  void setEmergencyRestore(int terminalFd, const termios& modes, const std::string& bytes);
  void clearEmergencyRestore();

  // Stops the process as SIGTSTP would by default; returns once it is continued.
  static void stopHere();

 private:
  int readFd_ = -1;
  std::vector<std::pair<int, struct sigaction>> previous_;
};

}  // namespace zorabel
