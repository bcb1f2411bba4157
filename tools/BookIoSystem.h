// What the book tools' file code shares between systems, and what each system's file
// (tools/BookIo.cpp for POSIX, tools/BookIoWin32.cpp) gives it.
#pragma once

#include <cstddef>
#include <string>

#include "tools/BookIo.h"

namespace zorabel::bookio {

// "cannot DOING 'PATH': the system's reason".
FileError fileError(const char* doing, const std::string& path, int err);

// Why a destination is left as it is.
FileError notRegularFile(const std::string& path, const char* kind);
FileError existsWithoutForce(const std::string& path);
FileError hardLinked(const std::string& path, unsigned long links);

// The mkstemp pattern of the temporary file written before it is renamed to `path`: in the
// same directory (a rename across file systems would not be atomic), ending in "XXXXXX".
std::string temporaryPattern(const std::string& path);

// A file open for reading, closed when it goes out of scope; a directory is refused.
class ReadDescriptor {
 public:
  explicit ReadDescriptor(const std::string& path);
  ~ReadDescriptor();
  ReadDescriptor(const ReadDescriptor&) = delete;
  ReadDescriptor& operator=(const ReadDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// Reads until `buffer` is full or the file ends; the number of bytes read.
std::size_t readFully(int fd, char* buffer, std::size_t size, const std::string& path);

}  // namespace zorabel::bookio
