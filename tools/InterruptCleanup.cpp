#include "tools/InterruptCleanup.h"

#include <unistd.h>

#include <array>
#include <atomic>

namespace zorabel {

namespace {

// The signals that end a process by default and may come while a file is written: from the
// user or the system (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM), from a
// reader of standard error that went away (SIGPIPE), from resource limits (SIGXFSZ, SIGXCPU).
constexpr std::array<int, interruptSignalCount> interrupts = {
    SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXFSZ, SIGXCPU};

// A signal handler reaches no object, so the path it removes lives here, set before the file
// it names can be left behind. A lock-free atomic pointer is safe to read in a handler.
std::atomic<const char*> pathToRemove{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

sigset_t interruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : interrupts)
    sigaddset(&set, signal);
  return set;
}

// Only async-signal-safe calls: unlink, sigaction, sigprocmask, raise.
extern "C" void removeAndEnd(int signal) {
  if (const char* path = pathToRemove.exchange(nullptr))
    ::unlink(path);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(signal, &standard, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::raise(signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);  // the raised signal now ends the process
}

}  // namespace

InterruptsHeld::InterruptsHeld() {
  const sigset_t set = interruptSet();
  ::sigprocmask(SIG_BLOCK, &set, &previous_);
}

InterruptsHeld::~InterruptsHeld() {
  ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

RemoveOnInterrupt::RemoveOnInterrupt() {
  struct sigaction handler {};
  handler.sa_handler = removeAndEnd;
  handler.sa_mask = interruptSet();  // one interrupt at a time
  for (std::size_t i = 0; i < interrupts.size(); ++i) {
    struct sigaction& previous = previous_[i];
    if (::sigaction(interrupts[i], nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL ||
        (previous.sa_flags & SA_SIGINFO) != 0) {
      continue;
    }
    installed_[i] = ::sigaction(interrupts[i], &handler, nullptr) == 0;
  }
}

RemoveOnInterrupt::~RemoveOnInterrupt() {
  disarm();
  for (std::size_t i = 0; i < interrupts.size(); ++i) {
    if (installed_[i])
      ::sigaction(interrupts[i], &previous_[i], nullptr);
  }
}

void RemoveOnInterrupt::arm(const std::string& path) {
  pathToRemove.store(path.c_str());
}

void RemoveOnInterrupt::disarm() {
  pathToRemove.store(nullptr);
}

}  // namespace zorabel
