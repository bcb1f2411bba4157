/*
 * Writes the programs' messages with their exit statuses, and finds or fills closed standard
 * descriptors through POSIX calls. A failed write to standard output, or a closed descriptor 1,
 * ends in reportOutputFailure, which gives the caller its status.
 */
#include "app/StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace zorabel {

namespace {

bool isOpen(int descriptor) {
  return fcntl(descriptor, F_GETFD) != -1 || errno != EBADF;
}

}  // namespace

int reportOutputFailure(std::string_view program, int error) {
  std::cerr << program << ": cannot write to standard output: " << std::strerror(error) << "\n";
  return writeFailedStatus;
}

int printOnStandardOutput(std::string_view program, std::string_view text) {
  if (!standardOutputIsOpen())
    return reportOutputFailure(program, EBADF);
  // Cleared so that a stale value is not reported as the reason; EIO stands in when the stream
  // fails without setting one.
  errno = 0;
  std::cout << text << std::flush;
  if (!std::cout)
    return reportOutputFailure(program, errno != 0 ? errno : EIO);
  return 0;
}

int refuseCommandLine(std::string_view program, std::string_view problem, std::string_view usage) {
  std::cerr << program << ": " << problem << "\n" << usage;
  return usageStatus;
}

bool standardOutputIsOpen() {
  return isOpen(STDOUT_FILENO);
}

void occupyClosedStandardDescriptors() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    if (isOpen(descriptor))
      continue;
    const int null = open("/dev/null", O_RDWR);
    // open gives the lowest free number, normally this very descriptor, which must then stay open.
    if (null >= 0 && null != descriptor) {
      dup2(null, descriptor);
      close(null);
    }
  }
}

}  // namespace zorabel
