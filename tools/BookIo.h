// Files for the tools: read in pieces or whole, write through a temporary file renamed into
// place, so that a failure never leaves a half-written file behind.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tools/InterruptCleanup.h"

namespace zorabel {

// A file that could not be read or written; what() is a sentence for a person, naming the
// file and the reason, e.g. "cannot read 'book.rnd': No such file or directory".
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Hands the file's bytes to `take` in pieces of `pieceSize` bytes (the last may be shorter)
// until the file ends or `take` returns false. Throws FileError.
void readInPieces(const std::string& path, std::size_t pieceSize,
                  const std::function<bool(std::string_view)>& take);
std::string readWholeFile(const std::string& path);

// Whether anything (a file, a directory, a link, even a dangling one) has this name.
bool pathExists(const std::string& path);

enum class Replace { never, allowed };

// Collects a file's bytes in a temporary file beside `path`; commit() moves it into place.
// Dropped without commit(), or ended by a signal such as SIGTERM, SIGINT, SIGHUP or SIGPIPE,
// it removes the temporary file and `path` is untouched. Only a regular file is ever replaced, and
// only with Replace::allowed; it keeps its permissions, and its owner where the process may give
// it. A file with more than one hard link is refused too: replacing it would part the links, and
// writing into it in place would leave it half-written after a failure.
class AtomicFileWriter {
 public:
  AtomicFileWriter(std::string path, Replace replace);  // throws FileError
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void write(std::string_view bytes);  // throws FileError
  void commit();                       // throws FileError

 private:
  [[noreturn]] void fail(const char* doing, int err);
  void discard();
  void takeOverPermissions(const std::optional<struct stat>& existing);

  std::string path_;
  std::string temporaryPath_;  // the interrupt handler holds its bytes while it is armed
  Replace replace_;
  RemoveOnInterrupt cleanup_;
  int descriptor_ = -1;
};

}  // namespace zorabel
