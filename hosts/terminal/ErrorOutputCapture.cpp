#include "hosts/terminal/ErrorOutputCapture.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zorabel {

namespace {

// The terminal behind a descriptor, whichever name opened it (/dev/tty or its own).
bool sameTerminal(int a, int b) {
  unsigned int deviceA = 0;
  unsigned int deviceB = 0;
  return isatty(a) && isatty(b) && ioctl(a, TIOCGDEV, &deviceA) == 0 &&
         ioctl(b, TIOCGDEV, &deviceB) == 0 && deviceA == deviceB;
}

// A pipe that no writer waits on: once it is full, a write longer than PIPE_BUF writes what
// fits and a shorter one fails whole, on every kernel (a write across a sealed file's size
// fails whole on some). The kernel may start a write on a page of its own, so the pipe may
// hold only half its capacity of bytes: four times the limit keeps the limit. A user out of
// pipe pages gets less, and keeps less. Returns the read end; the write end goes to
// `writeEnd`.
int makeStore(std::size_t limit, int& writeEnd) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
    return -1;
  for (std::size_t capacity = 4 * limit; capacity >= limit; capacity /= 2) {
    if (fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(capacity)) >= 0)
      break;
  }
  writeEnd = ends[1];
  return ends[0];
}

}  // namespace

void ErrorOutputCapture::begin() {
  // A program started with descriptor 2 closed may have been given it for the terminal.
  if (capturing() || terminalFd_ == STDERR_FILENO || !sameTerminal(STDERR_FILENO, terminalFd_))
    return;
  int writeEnd = -1;
  store_ = makeStore(limit, writeEnd);
  saved_ = store_ < 0 ? -1 : fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  const bool moved = saved_ >= 0 && dup2(writeEnd, STDERR_FILENO) >= 0;
  if (writeEnd >= 0)
    close(writeEnd);
  if (!moved) {
    if (saved_ >= 0)
      close(saved_);
    if (store_ >= 0)
      close(store_);
    saved_ = store_ = -1;
  }
}

std::string ErrorOutputCapture::end() {
  if (!capturing())
    return {};
  dup2(saved_, STDERR_FILENO);
  // The pipe keeps what was written after its write end is gone; what lies beyond the limit
  // goes with it. Mostly nothing was written: no room is made for the limit beforehand.
  std::string kept;
  char chunk[4096];
  while (kept.size() < limit) {
    const ssize_t n = read(store_, chunk, std::min(sizeof chunk, limit - kept.size()));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    kept.append(chunk, static_cast<std::size_t>(n));
  }
  close(store_);
  close(saved_);
  store_ = saved_ = -1;
  return kept;
}

}  // namespace zorabel
