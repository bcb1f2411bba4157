#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "app/StandardStreams.h"

namespace zorabel {

namespace {

bool isOpen(int descriptor) {
  return ::_get_osfhandle(descriptor) != -1;
}

// The programs print exactly the bytes they mean: no carriage return before each line feed.
void useBinaryStandardStreams() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (isOpen(descriptor))
      ::_setmode(descriptor, _O_BINARY);
  }
}

}  // namespace

int reportOutputFailure(std::string_view program, int error) {
  std::cerr << program << ": cannot write to standard output: " << std::strerror(error) << "\n";
  return writeFailedStatus;
}

int printOnStandardOutput(std::string_view program, std::string_view text) {
  if (!standardOutputIsOpen())
    return reportOutputFailure(program, EBADF);
  useBinaryStandardStreams();
  errno = 0;
  std::cout << text << std::flush;
  if (!std::cout)
    return reportOutputFailure(program, errno != 0 ? errno : EIO);
  return 0;
}

int refuseCommandLine(std::string_view program, std::string_view problem, std::string_view usage) {
  useBinaryStandardStreams();
  std::cerr << program << ": " << problem << "\n" << usage;
  return usageStatus;
}

bool standardOutputIsOpen() {
  return isOpen(1);
}

// Windows hands out handles, not the lowest free descriptor, so a closed stream is never taken
// by the book; it is given the null device so that writes to it fail quietly.
void occupyClosedStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (isOpen(descriptor))
      continue;
    const int null = ::_open("NUL", _O_RDWR | _O_BINARY);
    if (null >= 0 && null != descriptor) {
      ::_dup2(null, descriptor);
      ::_close(null);
    }
  }
  useBinaryStandardStreams();
}

}  // namespace zorabel
