// The tools' files on POSIX systems.
#include "tools/BookIoSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

namespace zorabel {

namespace bookio {

ReadDescriptor::ReadDescriptor(const std::string& path) {
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0)
    throw fileError("read", path, errno);
  struct stat status {};
  if (::fstat(fd_, &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(fd_);
    throw fileError("read", path, EISDIR);
  }
}

ReadDescriptor::~ReadDescriptor() {
  ::close(fd_);
}

std::size_t readFully(int fd, char* buffer, std::size_t size, const std::string& path) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = ::read(fd, buffer + filled, size - filled);
    if (got < 0 && errno == EINTR)
      continue;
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

mode_t creationMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

const char* kindOfFile(mode_t mode) {
  if (S_ISDIR(mode))
    return "a directory";
  if (S_ISLNK(mode))
    return "a symbolic link";
  if (S_ISFIFO(mode))
    return "a FIFO";
  if (S_ISCHR(mode))
    return "a character device";
  if (S_ISBLK(mode))
    return "a block device";
  if (S_ISSOCK(mode))
    return "a socket";
  return "a special file";
}

// What is at `path` now, when it is a regular file that may be replaced; nothing when no
// file has the name. Throws FileError for anything that must not be replaced. A link is
// looked at, never followed: the name is what gets replaced.
std::optional<struct stat> replaceableFile(const std::string& path, Replace replace) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0)
    return std::nullopt;  // absent, or unreachable: creating the file beside it will say why
  if (!S_ISREG(status.st_mode))
    throw bookio::notRegularFile(path, kindOfFile(status.st_mode));
  if (replace == Replace::never)
    throw bookio::existsWithoutForce(path);
  if (status.st_nlink > 1)
    throw bookio::hardLinked(path, status.st_nlink);
  return status;
}

}  // namespace

bool pathExists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

AtomicFileWriter::AtomicFileWriter(std::string path, Replace replace)
    : path_(std::move(path)), replace_(replace) {
  temporaryPath_ = bookio::temporaryPattern(path_);
  const std::optional<struct stat> existing = replaceableFile(path_, replace_);
  {
    const InterruptsHeld held;
    descriptor_ = ::mkstemp(temporaryPath_.data());
    if (descriptor_ >= 0)
      cleanup_.arm(temporaryPath_);
  }
  if (descriptor_ < 0) {
    const int err = errno;
    temporaryPath_.clear();
    throw fileError("write", path_, err);
  }
  takeOverPermissions(existing);
}

void AtomicFileWriter::takeOverPermissions(const std::optional<struct stat>& existing) {
  if (!existing) {
    ::fchmod(descriptor_, creationMode());
    return;
  }
  // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
  if (::fchown(descriptor_, existing->st_uid, existing->st_gid) != 0 &&
      ::fchown(descriptor_, static_cast<uid_t>(-1), existing->st_gid) != 0) {
    // Neither owner nor group may be given: the new file is ours, with the old permissions.
  }
  ::fchmod(descriptor_, existing->st_mode & 07777);
}

AtomicFileWriter::~AtomicFileWriter() {
  discard();
}

void AtomicFileWriter::discard() {
  if (descriptor_ >= 0)
    ::close(std::exchange(descriptor_, -1));
  if (temporaryPath_.empty())
    return;
  {
    const InterruptsHeld held;
    ::unlink(temporaryPath_.c_str());
    cleanup_.disarm();
  }
  temporaryPath_.clear();
}

void AtomicFileWriter::fail(const char* doing, int err) {
  discard();
  throw fileError(doing, path_, err);
}

void AtomicFileWriter::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written < 0)
      fail("write", errno);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void AtomicFileWriter::commit() {
  if (::fsync(descriptor_) != 0 && errno != EINVAL)
    fail("write", errno);
  if (::close(std::exchange(descriptor_, -1)) != 0)
    fail("write", errno);
  try {
    replaceableFile(path_, replace_);  // again: the name may have changed hands meanwhile
  } catch (const FileError&) {
    discard();
    throw;
  }
  const InterruptsHeld held;
  int moved;
  if (replace_ == Replace::allowed) {
    moved = ::rename(temporaryPath_.c_str(), path_.c_str());
  } else {
    moved =
        ::renameat2(AT_FDCWD, temporaryPath_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without the no-replace rename: look first, then rename.
      if (pathExists(path_))
        fail("write", EEXIST);
      moved = ::rename(temporaryPath_.c_str(), path_.c_str());
    }
  }
  if (moved != 0)
    fail("write", errno);
  cleanup_.disarm();
  temporaryPath_.clear();
}

}  // namespace zorabel
