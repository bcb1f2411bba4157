// The process's standard streams as every program uses them: closed descriptors held, and
// output checked, so a program can say "cannot write standard output: No space left on device"
// and exit 1.
#pragma once

#include <array>
#include <iosfwd>
#include <streambuf>
#include <string>
#include <string_view>

namespace zorabel {

inline constexpr int writeFailedStatus = 1;
inline constexpr int usageStatus = 2;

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

// Writes `text` on standard output and flushes it: 0, or (with a message on standard error
// from `program`) writeFailedStatus when it cannot be written.
int printOnStandardOutput(std::string_view program, std::string_view text);
// A usage error from `program`: the problem and the usage line on standard error.
int refuseCommandLine(std::string_view program, std::string_view problem, std::string_view usage);
// Writes `text` on standard error at once, as std::cerr would, but without the C++ streams,
// whose start-up the reader need not pay for: errors are let be, there is no one to tell.
void writeStandardError(std::string_view text);
// Says on standard error that `program` cannot write to standard output, and why.
int reportOutputFailure(std::string_view program, int error);
bool standardOutputIsOpen();

// Why `stream` failed, e.g. ": No space left on device", when its buffer knows; else "".
std::string streamFailure(const std::ios& stream);

}  // namespace zorabel
