// The tools' files on Windows, through the C runtime's descriptors (binary, never translated).
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "tools/BookIo.h"

namespace zorabel {

namespace {

std::string quoted(const std::string& path) {
  return "'" + path + "'";
}

FileError fileError(const char* doing, const std::string& path, int err) {
  return FileError(std::string("cannot ") + doing + " " + quoted(path) + ": " + std::strerror(err));
}

// The piece of `size` the runtime's int-sized reads and writes take at once.
unsigned int chunk(std::size_t size) {
  return static_cast<unsigned int>(std::min<std::size_t>(size, INT_MAX));
}

// Reads until `buffer` is full or the file ends; the number of bytes read.
std::size_t readFully(int fd, char* buffer, std::size_t size, const std::string& path) {
  std::size_t filled = 0;
  while (filled < size) {
    const int got = ::_read(fd, buffer + filled, chunk(size - filled));
    if (got < 0)
      throw fileError("read", path, errno);
    if (got == 0)
      break;
    filled += static_cast<std::size_t>(got);
  }
  return filled;
}

class ReadDescriptor {
 public:
  explicit ReadDescriptor(const std::string& path) {
    fd_ = ::_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd_ < 0)
      throw fileError("read", path, errno);
    struct _stat64 status {};
    if (::_fstat64(fd_, &status) == 0 && (status.st_mode & _S_IFDIR) != 0) {
      ::_close(fd_);
      throw fileError("read", path, EISDIR);
    }
  }
  ~ReadDescriptor() { ::_close(fd_); }
  ReadDescriptor(const ReadDescriptor&) = delete;
  ReadDescriptor& operator=(const ReadDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

// What a failed MoveFileEx means, as the runtime's error numbers say it.
int errnoForMove(DWORD err) {
  switch (err) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

}  // namespace

void readInPieces(const std::string& path, std::size_t pieceSize,
                  const std::function<bool(std::string_view)>& take) {
  const ReadDescriptor file(path);
  std::string piece(pieceSize, '\0');
  for (;;) {
    const std::size_t got = readFully(file.get(), piece.data(), piece.size(), path);
    if (got == 0 || !take(std::string_view(piece).substr(0, got)) || got < pieceSize)
      return;
  }
}

std::string readWholeFile(const std::string& path) {
  std::string bytes;
  readInPieces(path, 1 << 16, [&](std::string_view piece) {
    bytes += piece;
    return true;
  });
  return bytes;
}

bool pathExists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

AtomicFileWriter::AtomicFileWriter(std::string path, Replace replace)
    : path_(std::move(path)), replace_(replace) {
  const std::filesystem::path target(path_);
  std::filesystem::path directory = target.parent_path();
  if (directory.empty())
    directory = ".";
  std::string temporaryName = ".";
  temporaryName += target.filename().string();
  temporaryName += ".XXXXXX";
  temporaryPath_ = (directory / temporaryName).string();
  if (::_mktemp_s(temporaryPath_.data(), temporaryPath_.size() + 1) == 0) {
    descriptor_ =
        ::_open(temporaryPath_.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
  }
  if (descriptor_ < 0) {
    const int err = errno;
    temporaryPath_.clear();
    throw fileError("write", path_, err);
  }
}

AtomicFileWriter::~AtomicFileWriter() {
  discard();
}

void AtomicFileWriter::discard() {
  if (descriptor_ >= 0)
    ::_close(std::exchange(descriptor_, -1));
  if (!temporaryPath_.empty())
    ::_unlink(std::exchange(temporaryPath_, {}).c_str());
}

void AtomicFileWriter::fail(const char* doing, int err) {
  discard();
  throw fileError(doing, path_, err);
}

void AtomicFileWriter::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const int written = ::_write(descriptor_, bytes.data(), chunk(bytes.size()));
    if (written < 0)
      fail("write", errno);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// MoveFileEx without MOVEFILE_REPLACE_EXISTING refuses an existing target: the no-replace
// rename in one step.
void AtomicFileWriter::commit() {
  if (::_commit(descriptor_) != 0)
    fail("write", errno);
  if (::_close(std::exchange(descriptor_, -1)) != 0)
    fail("write", errno);
  const DWORD flags = replace_ == Replace::allowed ? MOVEFILE_REPLACE_EXISTING : 0;
  if (!::MoveFileExA(temporaryPath_.c_str(), path_.c_str(), flags | MOVEFILE_WRITE_THROUGH))
    fail("write", errnoForMove(::GetLastError()));
  temporaryPath_.clear();
}

}  // namespace zorabel
