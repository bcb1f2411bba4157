// Descriptor: a POSIX file descriptor closed when it goes out of scope, and system calls
// retried when a signal interrupts them, for the book's own files.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zorabel {

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// `call`'s result, made again while it fails for a signal.
template <typename Call>
auto retryOnInterrupt(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR)
    result = call();
  return result;
}

}  // namespace zorabel
