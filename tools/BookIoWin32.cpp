// The tools' files on Windows, through the C runtime's descriptors (binary, never translated).
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <optional>
#include <utility>

#include "tools/BookIoSystem.h"

namespace zorabel {

namespace {

// The piece of `size` the runtime's int-sized reads and writes take at once.
unsigned int chunk(std::size_t size) {
  return static_cast<unsigned int>(std::min<std::size_t>(size, INT_MAX));
}

}  // namespace

namespace bookio {

ReadDescriptor::ReadDescriptor(const std::string& path) {
  fd_ = ::_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd_ < 0)
    throw fileError("read", path, errno);
  struct _stat64 status {};
  if (::_fstat64(fd_, &status) == 0 && (status.st_mode & _S_IFDIR) != 0) {
    ::_close(fd_);
    throw fileError("read", path, EISDIR);
  }
}

ReadDescriptor::~ReadDescriptor() {
  ::_close(fd_);
}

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

}  // namespace bookio

namespace {

using bookio::fileError;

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

const char* kindOfFile(DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return "a directory";
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return "a symbolic link";
  return "a special file";
}

// Refuses to replace what is at `path` unless it is a regular file that may be replaced.
// A link is looked at, never followed: the name is what gets replaced.
void requireReplaceable(const std::string& path, Replace replace) {
  const HANDLE file = ::CreateFileA(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return;  // absent, or unreachable: creating the file beside it will say why
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = ::GetFileInformationByHandle(file, &information) != 0;
  const bool onDisk = ::GetFileType(file) == FILE_TYPE_DISK;
  ::CloseHandle(file);
  if (!known)
    return;
  const DWORD notRegular = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  if (!onDisk || (information.dwFileAttributes & notRegular) != 0)
    throw bookio::notRegularFile(path, kindOfFile(information.dwFileAttributes));
  if (replace == Replace::never)
    throw bookio::existsWithoutForce(path);
  if (information.nNumberOfLinks > 1)
    throw bookio::hardLinked(path, information.nNumberOfLinks);
}

}  // namespace

bool pathExists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

AtomicFileWriter::AtomicFileWriter(std::string path, Replace replace)
    : path_(std::move(path)), replace_(replace) {
  temporaryPath_ = bookio::temporaryPattern(path_);
  requireReplaceable(path_, replace_);
  if (::_mktemp_s(temporaryPath_.data(), temporaryPath_.size() + 1) == 0) {
    cleanup_.arm(temporaryPath_);
    descriptor_ =
        ::_open(temporaryPath_.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
  }
  if (descriptor_ < 0) {
    const int err = errno;
    cleanup_.disarm();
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
  if (temporaryPath_.empty())
    return;
  ::_unlink(temporaryPath_.c_str());
  cleanup_.disarm();
  temporaryPath_.clear();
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
  cleanup_.disarm();
  temporaryPath_.clear();
}

}  // namespace zorabel
