// A temporary file that SIGTERM, SIGINT, SIGHUP and the other signals that end a process
// remove before they end it, so that an interrupted tool leaves nothing half-written behind.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>

namespace zorabel {

inline constexpr std::size_t interruptSignalCount = 10;

// While it lives, those signals are blocked: what is done meanwhile (creating
// the file and naming it, renaming it into place) is not cut in two by them. A signal that
// comes meanwhile is delivered when the block ends.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
#ifndef _WIN32
  sigset_t previous_{};
#endif
};

// Installs, for its life, handlers that unlink the named file and then end the process as
// the signal would have. A signal that the process ignores stays ignored, and one with a
// handler of its own keeps it. One file at a time: the handler can only reach a single path.
class RemoveOnInterrupt {
 public:
  RemoveOnInterrupt();
  ~RemoveOnInterrupt();  // puts the earlier handlers back
  RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
  RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;

  // `path` must stay unchanged in memory until disarm(). Both are called with the
  // interrupts held, so that the file never exists unnamed to the handler.
  void arm(const std::string& path);
  void disarm();

 private:
#ifndef _WIN32
  struct sigaction previous_[interruptSignalCount] {};
  bool installed_[interruptSignalCount]{};
#endif
};

}  // namespace zorabel
