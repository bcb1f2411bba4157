// Signal handlers run outside the program's flow and can reach only process-wide state. It is
// kept here, and kept small: the write end of a self-pipe and a flag per signal (which the
// host's poll loop turns into actions), plus, for fatal signals only, a copy of the bytes and
// terminal modes that give the terminal back and of where standard error went, because after
// a crash no loop will run again.
#include "hosts/terminal/Signals.h"

#include "hosts/terminal/ErrorOutputCapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace zorabel {

namespace {

constexpr std::array<int, 7> watchedSignals = {SIGTERM, SIGINT,  SIGQUIT, SIGHUP,
                                               SIGTSTP, SIGCONT, SIGWINCH};
constexpr std::array<int, 7> fatalSignals = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                             SIGABRT, SIGTRAP, SIGSYS};
// Signals that end a process by default and mean nothing else to the program; the real-time
// signals join them.
constexpr std::array<int, 10> deadlySignals = {SIGUSR1,   SIGUSR2, SIGALRM, SIGXCPU,   SIGXFSZ,
                                               SIGVTALRM, SIGPROF, SIGPWR,  SIGSTKFLT, SIGIO};

constexpr int signalLimit = 65;  // one past the highest signal number

std::uint64_t bitOf(int signal) {
  return std::uint64_t{1} << (signal - 1);
}
volatile sig_atomic_t pipeWriteFd = -1;
volatile sig_atomic_t arrived[signalLimit] = {};

struct EmergencyRestore {
  volatile sig_atomic_t armed = 0;
  int terminalFd = -1;
  termios modes{};
  char bytes[256] = {};
  std::size_t length = 0;
  SignalWatch::ErrorOutput errorOutput;
};
EmergencyRestore emergency;

void onSignal(int signal) {
  const int saved = errno;
  if (signal > 0 && signal < signalLimit)
    arrived[signal] = 1;
  const char byte = 1;
  if (pipeWriteFd >= 0) [[maybe_unused]]
    auto written = write(pipeWriteFd, &byte, 1);
  errno = saved;
}

// Only calls that are safe in a signal handler. What was kept goes to the terminal, which
// does not block, rather than to standard error, which may.
void giveErrorOutputBack(const SignalWatch::ErrorOutput& errorOutput, int terminalFd) {
  if (errorOutput.original < 0)
    return;
  dup2(errorOutput.original, STDERR_FILENO);
  char chunk[512];
  for (std::size_t given = 0; given < ErrorOutputCapture::limit;) {
    const ssize_t got =
        read(errorOutput.store, chunk, std::min(sizeof chunk, ErrorOutputCapture::limit - given));
    if (got <= 0 || write(terminalFd, chunk, static_cast<std::size_t>(got)) != got)
      return;
    given += static_cast<std::size_t>(got);
  }
}

void onFatalSignal(int signal) {
  if (emergency.armed) {
    // The terminal does not block here: output that is stopped only loses the bytes.
    [[maybe_unused]] auto written = write(emergency.terminalFd, emergency.bytes, emergency.length);
    tcsetattr(emergency.terminalFd, TCSANOW, &emergency.modes);
    giveErrorOutputBack(emergency.errorOutput, emergency.terminalFd);
  }
  ::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

SignalWatch::SignalWatch() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    readFd_ = fds[0];
    pipeWriteFd = fds[1];
  }
  // Room for every signal at once, rather than the vector growing through its sizes.
  previous_.reserve(watchedSignals.size() + deadlySignals.size() + fatalSignals.size() + 1 +
                    static_cast<std::size_t>(SIGRTMAX - SIGRTMIN + 1));
  const auto install = [this](int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    struct sigaction old {};
    sigaction(signal, &action, &old);
    previous_.emplace_back(signal, old);
  };
  for (int signal : watchedSignals)
    install(signal, onSignal);
  // A deadly signal that whoever started the program chose to ignore stays ignored. Which
  // those are is learnt by installing the handler, which says what it replaced, so that each
  // signal costs one call and not two: an ignored one is put back at once, and should it come
  // in the moment between, it is dropped.
  const auto installUnlessIgnored = [this, &install](int signal) {
    install(signal, onSignal);
    const struct sigaction& replaced = previous_.back().second;
    if (replaced.sa_handler == SIG_IGN) {
      sigaction(signal, &replaced, nullptr);
      previous_.pop_back();
      leftIgnored_ |= bitOf(signal);
    }
  };
  for (int signal : deadlySignals)
    installUnlessIgnored(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX && signal < signalLimit; ++signal)
    installUnlessIgnored(signal);
  for (int signal : fatalSignals)
    install(signal, onFatalSignal);
  install(SIGPIPE, SIG_IGN);  // a terminal gone away shows as a failed write
}

SignalWatch::~SignalWatch() {
  clearEmergencyRestore();
  for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) {
    sigaction(it->first, &it->second, nullptr);
  }
  if (pipeWriteFd >= 0)
    close(pipeWriteFd);
  pipeWriteFd = -1;
  if (readFd_ >= 0)
    close(readFd_);
}

std::vector<int> SignalWatch::take() {
  char drain[64];
  while (read(readFd_, drain, sizeof drain) > 0) {
  }
  std::vector<int> signals;
  for (int signal = 1; signal < signalLimit; ++signal) {
    if (arrived[signal]) {
      arrived[signal] = 0;
      if ((leftIgnored_ & bitOf(signal)) == 0)
        signals.push_back(signal);
    }
  }
  return signals;
}

bool SignalWatch::isDeadly(int signal) {
  return std::find(deadlySignals.begin(), deadlySignals.end(), signal) != deadlySignals.end() ||
         (signal >= SIGRTMIN && signal <= SIGRTMAX);
}

void SignalWatch::dieOfNotedSignal() {
  if (noted_ == 0)
    return;
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(noted_, &defaultAction, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, noted_);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(noted_);
}

void SignalWatch::setEmergencyRestore(int terminalFd, const termios& modes,
                                      const std::string& bytes, ErrorOutput errorOutput) {
  emergency.armed = 0;
  emergency.errorOutput = errorOutput;
  emergency.terminalFd = terminalFd;
  emergency.modes = modes;
  emergency.length = std::min(bytes.size(), sizeof emergency.bytes);
  std::memcpy(emergency.bytes, bytes.data(), emergency.length);
  emergency.armed = 1;
}

void SignalWatch::clearEmergencyRestore() {
  emergency.armed = 0;
}

void SignalWatch::stopHere() {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  struct sigaction ours {};
  sigaction(SIGTSTP, &defaultAction, &ours);
  raise(SIGTSTP);  // stops here until SIGCONT
  sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace zorabel
