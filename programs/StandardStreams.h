// The process's standard input and output as streams that remember why they failed, so a
// tool can say "cannot write standard output: No space left on device" and exit 1.
#pragma once

#include <array>
#include <iosfwd>
#include <streambuf>
#include <string>

namespace zorabel {

// Gives a closed standard descriptor (0, 1 or 2) something that refuses its use: a file the
// tool opens later must never take the number and receive its output, and a write to a
// closed standard output must fail, not vanish.
void holdClosedStandardDescriptors();

// A stream buffer on a file descriptor, writing or reading; error() is the errno of the
// first write or read that failed, 0 while none has.
class DescriptorStreambuf : public std::streambuf {
 public:
  explicit DescriptorStreambuf(int descriptor) : descriptor_(descriptor) {}
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int sync() override;
  int_type underflow() override;

 private:
  bool writeAll(const char* bytes, std::size_t count);
  bool flushPut();

  int descriptor_;
  int error_ = 0;
  std::array<char, 1 << 16> buffer_{};
};

// Why `stream` failed, e.g. ": No space left on device", when its buffer knows; else "".
std::string streamFailure(const std::ios& stream);

}  // namespace zorabel
