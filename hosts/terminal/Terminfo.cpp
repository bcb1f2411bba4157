#include "hosts/terminal/Terminfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "hosts/terminal/TerminfoEntry.h"
#include "hosts/terminal/TerminfoPlaces.h"

namespace zorabel {

namespace {

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Unset is not empty here; and a program run with privileges it was given does not let its
// caller choose the files it reads, as ncurses does not.
std::optional<std::string> placeFromEnvironment(const char* name) {
  const char* value = secure_getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

class OpenFile {
 public:
  explicit OpenFile(const std::string& path) {
    do {
      // Not blocking, so that a FIFO put where an entry belongs is refused, not waited on.
      fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd_ < 0 && errno == EINTR);
  }
  ~OpenFile() {
    if (fd_ >= 0)
      close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// How many bytes were read, up to `limit`: fewer at the end of the file.
std::size_t readUpTo(int fd, std::uint8_t* into, std::size_t limit) {
  std::size_t got = 0;
  while (got < limit) {
    const ssize_t n = read(fd, into + got, limit - got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// The bytes of a regular file no longer than an entry can be; nothing otherwise.
std::optional<std::vector<std::uint8_t>> entryFileBytes(const std::string& path) {
  const OpenFile file(path);
  struct stat status {};
  if (file.fd() < 0 || fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size > static_cast<off_t>(terminfoEntryLimit))
    return std::nullopt;
  // Room for one byte more than it said it had, which tells a file changed under us.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size) + 1);
  const std::size_t got = readUpTo(file.fd(), bytes.data(), bytes.size());
  if (got == bytes.size())
    return std::nullopt;
  bytes.resize(got);
  return bytes;
}

}  // namespace

TerminalEnvironment readTerminalEnvironment() {
  return {environmentValue("TERM"),
          environmentValue("COLORTERM"),
          environmentValue("LC_ALL"),
          environmentValue("LC_CTYPE"),
          environmentValue("LANG"),
          environmentValue("SSH_CONNECTION"),
          environmentValue("TMUX"),
          environmentValue("STY"),
          environmentValue("ZORABEL_PLAIN_TERMINAL")};
}

std::optional<TerminfoValues> readTerminfo(const std::string& term) {
  const TerminfoPlaces places{placeFromEnvironment("TERMINFO"), placeFromEnvironment("HOME"),
                              placeFromEnvironment("TERMINFO_DIRS")};
  // As in ncurses, a file that is not an entry does not hide one further on.
  for (const std::string& path : terminfoFilesFor(term, places)) {
    if (const auto bytes = entryFileBytes(path)) {
      if (const auto entry = readTerminfoEntry(*bytes))
        return entry->drawable ? std::optional(entry->values) : std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace zorabel
