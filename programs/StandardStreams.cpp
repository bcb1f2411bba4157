/*
 * Moves bytes between the programs and file descriptors while keeping the reason for a failure.
 * DescriptorStreambuf gathers output in its buffer and passes it to writeAll, whose first errno
 * stays in error() and stops further writes; printOnStandardOutput and streamFailure turn that
 * errno into a message. Messages to standard error bypass the buffer and go straight to write.
 */
#include "programs/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ios>
#include <ostream>
#include <string>

namespace zorabel {

namespace {

// What one read or write may take: the C runtime on Windows counts in unsigned int.
#ifdef _WIN32
using IoCount = unsigned int;
#else
using IoCount = std::size_t;
#endif
// Capped at 2^30 bytes so that the count fits unsigned int; the writers loop to send the rest.
IoCount ioPiece(std::size_t count) {
  return static_cast<IoCount>(std::min<std::size_t>(count, std::size_t{1} << 30));
}

#ifdef _WIN32
bool isOpen(int descriptor) {
  return ::_get_osfhandle(descriptor) != -1;
}

// The programs write exactly the bytes they mean: no carriage return before each line feed.
void writeBinaryStandardStreams() {
  for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (isOpen(descriptor))
      ::_setmode(descriptor, _O_BINARY);
  }
}
#else
void writeBinaryStandardStreams() {}

bool isOpen(int descriptor) {
  // Only EBADF means closed; fcntl failing for another reason still counts as open.
  return ::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF;
}
#endif

}  // namespace

#ifdef _WIN32
// The C runtime keeps the standard descriptors' numbers for them even when closed, so no file
// opened later takes one.
void holdClosedStandardDescriptors() {
  writeBinaryStandardStreams();
}
#else
void holdClosedStandardDescriptors() {
  // Ascending order matters: open returns the lowest free number, so with 0 settled a closed 1 is
  // what the next open gets.
  for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (isOpen(descriptor))
      continue;
    // Open the other way round from the descriptor's use, so that every use fails.
    const int flags = descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY;
    const int opened = ::open("/dev/null", flags);
    if (opened >= 0 && opened != descriptor)
      ::close(opened);
  }
}
#endif

// write may take only part of the bytes, so the loop moves on by what was taken. An earlier error
// keeps it from starting, so nothing more is written after a failure.
bool DescriptorStreambuf::writeAll(const char* bytes, std::size_t count) {
  while (count > 0 && error_ == 0) {
    const ssize_t written = ::write(descriptor_, bytes, ioPiece(count));
    if (written < 0 && errno == EINTR)
      continue;
    if (written < 0) {
      error_ = errno;
      break;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return error_ == 0;
}

bool DescriptorStreambuf::flushPut() {
  if (pbase() == nullptr) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
  }
  const bool written = writeAll(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  // The area is emptied even when the write failed; the unsent bytes are dropped.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return written;
}

DescriptorStreambuf::int_type DescriptorStreambuf::overflow(int_type c) {
  if (!flushPut())
    return traits_type::eof();
  // flushPut has just made room, so sputc stores c without coming back here; eof as the argument
  // asks for the flush alone.
  if (!traits_type::eq_int_type(c, traits_type::eof()))
    sputc(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

std::streamsize DescriptorStreambuf::xsputn(const char* bytes, std::streamsize count) {
  const auto size = static_cast<std::size_t>(count);
  if (pbase() == nullptr || size > static_cast<std::size_t>(epptr() - pptr())) {
    if (!flushPut())
      return 0;
    // Larger than the whole buffer of 65536 bytes: written directly, after flushPut has sent the
    // earlier bytes, so the order holds.
    if (size > buffer_.size())
      return writeAll(bytes, size) ? count : 0;
  }
  std::memcpy(pptr(), bytes, size);
  pbump(static_cast<int>(count));
  return count;
}

int DescriptorStreambuf::sync() {
  return flushPut() ? 0 : -1;
}

DescriptorStreambuf::int_type DescriptorStreambuf::underflow() {
  if (gptr() < egptr())
    return traits_type::to_int_type(*gptr());
  for (;;) {
    // Reading fills the same buffer_ that writing uses, so one object should serve one direction.
    const ssize_t got = ::read(descriptor_, buffer_.data(), ioPiece(buffer_.size()));
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      error_ = errno;
    // End of input and a failed read both give eof; only error() tells them apart.
    if (got <= 0)
      return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(buffer_[0]);
  }
}

void writeStandardError(std::string_view text) {
  while (!text.empty()) {
    const auto written = ::write(STDERR_FILENO, text.data(), ioPiece(text.size()));
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

int reportOutputFailure(std::string_view program, int error) {
  writeStandardError(std::string(program) +
                     ": cannot write to standard output: " + std::strerror(error) + "\n");
  return writeFailedStatus;
}

bool standardOutputIsOpen() {
  return isOpen(STDOUT_FILENO);
}

int printOnStandardOutput(std::string_view program, std::string_view text) {
  if (!standardOutputIsOpen())
    return reportOutputFailure(program, EBADF);
  writeBinaryStandardStreams();
  DescriptorStreambuf buffer(STDOUT_FILENO);
  std::ostream out(&buffer);
  // The flush is needed: the buffer's destructor writes nothing, and a short text meets its first
  // write only here.
  out << text << std::flush;
  if (!out)
    return reportOutputFailure(program, buffer.error() != 0 ? buffer.error() : EIO);
  return 0;
}

int refuseCommandLine(std::string_view program, std::string_view problem, std::string_view usage) {
  writeBinaryStandardStreams();
  writeStandardError(std::string(program) + ": " + std::string(problem) + "\n" +
                     std::string(usage));
  return usageStatus;
}

std::string streamFailure(const std::ios& stream) {
  // Gives null for a stream on another kind of buffer, which has no errno to offer.
  const auto* buffer = dynamic_cast<const DescriptorStreambuf*>(stream.rdbuf());
  if (buffer == nullptr || buffer->error() == 0)
    return "";
  return std::string(": ") + std::strerror(buffer->error());
}

}  // namespace zorabel
