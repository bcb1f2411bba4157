#include "hosts/terminal/ErrorOutputCapture.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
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

// A file in memory that cannot grow beyond `limit`: writers past it fail, nobody waits for
// a reader, and nothing is left on a disk.
int makeStore(std::size_t limit) {
  const int fd = memfd_create("zorabel-stderr", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0)
    return -1;
  if (ftruncate(fd, static_cast<off_t>(limit)) != 0 ||
      fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void ErrorOutputCapture::begin() {
  // A program started with descriptor 2 closed may have been given it for the terminal.
  if (capturing() || terminalFd_ == STDERR_FILENO || !sameTerminal(STDERR_FILENO, terminalFd_))
    return;
  store_ = makeStore(limit);
  saved_ = store_ < 0 ? -1 : fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved_ < 0 || dup2(store_, STDERR_FILENO) < 0) {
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
  // Standard error shares the store's position: it tells how much was written.
  const off_t written = lseek(store_, 0, SEEK_CUR);
  dup2(saved_, STDERR_FILENO);
  std::string kept(static_cast<std::size_t>(std::max<off_t>(written, 0)), '\0');
  std::size_t got = 0;
  while (got < kept.size()) {
    const ssize_t n = pread(store_, kept.data() + got, kept.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += static_cast<std::size_t>(n);
  }
  kept.resize(got);
  close(store_);
  close(saved_);
  store_ = saved_ = -1;
  return kept;
}

}  // namespace zorabel
