#include "tools/BookIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

namespace zorabel {

namespace {

std::string quoted(const std::string& path) {
  return "'" + path + "'";
}

FileError fileError(const char* doing, const std::string& path, int err) {
  return FileError(std::string("cannot ") + doing + " " + quoted(path) + ": " + std::strerror(err));
}

// Reads until `buffer` is full or the file ends; the number of bytes read.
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

class ReadDescriptor {
 public:
  explicit ReadDescriptor(const std::string& path) {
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
  ~ReadDescriptor() { ::close(fd_); }
  ReadDescriptor(const ReadDescriptor&) = delete;
  ReadDescriptor& operator=(const ReadDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

mode_t creationMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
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
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

AtomicFileWriter::AtomicFileWriter(std::string path, Replace replace)
    : path_(std::move(path)), replace_(replace) {
  const std::filesystem::path target(path_);
  std::filesystem::path directory = target.parent_path();
  if (directory.empty())
    directory = ".";
  // Appended, not `"." + name`: g++ 12 at -O3 warns falsely (-Wrestrict) on that form.
  std::string temporaryName = ".";
  temporaryName += target.filename().string();
  temporaryName += ".XXXXXX";
  temporaryPath_ = (directory / temporaryName).string();
  descriptor_ = ::mkstemp(temporaryPath_.data());
  if (descriptor_ < 0) {
    const int err = errno;
    temporaryPath_.clear();
    throw fileError("write", path_, err);
  }
  ::fchmod(descriptor_, creationMode());
}

AtomicFileWriter::~AtomicFileWriter() {
  discard();
}

void AtomicFileWriter::discard() {
  if (descriptor_ >= 0)
    ::close(std::exchange(descriptor_, -1));
  if (!temporaryPath_.empty())
    ::unlink(std::exchange(temporaryPath_, {}).c_str());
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
  temporaryPath_.clear();
}

}  // namespace zorabel
