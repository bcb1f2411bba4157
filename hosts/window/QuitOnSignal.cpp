/*
 * A watcher thread sleeps in poll on two descriptors, one delivering the blocked signals and one
 * telling it to stop. `quit` runs on that thread, so it must be callable from there.
 */
#include "hosts/window/QuitOnSignal.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <cstdint>

namespace zorabel {

namespace {

sigset_t quitSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

QuitOnSignal::QuitOnSignal(std::function<void()> quit) : quit_(std::move(quit)) {
  const sigset_t set = quitSignals();
  // Must precede the thread's start, which inherits the mask; an unblocked signal would take its
  // default action.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signals_ = signalfd(-1, &set, SFD_CLOEXEC);
  stop_ = eventfd(0, EFD_CLOEXEC);
  if (signals_ >= 0 && stop_ >= 0)
    watcher_ = std::thread([this] { watch(); });
}

QuitOnSignal::~QuitOnSignal() {
  if (watcher_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(stop_, &one, sizeof one);
    // Joined before the descriptors close, so the watcher never polls a closed one.
    watcher_.join();
  }
  for (const int fd : {signals_, stop_}) {
    if (fd >= 0)
      close(fd);
  }
}

void QuitOnSignal::watch() {
  std::array<pollfd, 2> fds = {pollfd{signals_, POLLIN, 0}, pollfd{stop_, POLLIN, 0}};
  for (;;) {
    if (poll(fds.data(), fds.size(), -1) < 0)
      continue;
    // Checked first, so stopping wins over a pending signal.
    if (fds[1].revents != 0)
      return;
    if (fds[0].revents != 0) {
      signalfd_siginfo info{};
      // Consumes the signal; otherwise poll would return again at once.
      [[maybe_unused]] const auto read = ::read(signals_, &info, sizeof info);
      quit_();
    }
  }
}

}  // namespace zorabel
