#include "book/BookFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "book/BookName.h"
#include "book/Descriptor.h"

namespace zorabel {

// How the host's error numbers become the failures of the error trap's table:
//
//   open or create                        read
//   EACCES EPERM         75 refused        EBADF (opened write-only)   75
//   EROFS                70 write-protect  ENOMEM                       7
//   ETXTBSY EAGAIN EBUSY 70 held by other  anything else (EIO ...)     57
//   ENOSPC EDQUOT                          moving the position while
//     EMFILE ENFILE      67 no room/handle   measuring fails          63
//   ENOENT ENOTDIR                         the directory cannot be
//     ELOOP ENAMETOOLONG 76 path not found   opened                   68
//   ENOMEM               7                 not a regular file         75
//   EIO                  57
//   ENXIO ENODEV         68 no such unit
//   ENOMEDIUM            71 not ready
//   EMEDIUMTYPE          72 medium unknown
//   anything else        75
FailureCode failureForOpenError(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
      return FailureCode::pathFileAccessError;
    case EROFS:
    case ETXTBSY:
    case EAGAIN:
    case EBUSY:
      return FailureCode::permissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EMFILE:
    case ENFILE:
      return FailureCode::tooManyFiles;
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return FailureCode::pathNotFound;
    case ENOMEM:
      return FailureCode::outOfMemory;
    case EIO:
      return FailureCode::deviceIoError;
    case ENXIO:
    case ENODEV:
      return FailureCode::deviceUnavailable;
#ifdef ENOMEDIUM
    case ENOMEDIUM:
      return FailureCode::diskNotReady;
#endif
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE:
      return FailureCode::diskMediaError;
#endif
    default:
      return FailureCode::pathFileAccessError;
  }
}

FailureCode failureForReadError(int err) {
  switch (err) {
    case EBADF:
      return FailureCode::pathFileAccessError;
    case ENOMEM:
      return FailureCode::outOfMemory;
    default:
      return FailureCode::deviceIoError;
  }
}

namespace {

constexpr const char* whereOpen = "openBookFile";
constexpr const char* whereRead = "readRecord";

Descriptor openDirectory(const std::string& directory) {
  int fd = retryOnInterrupt(
      [&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
#ifdef O_PATH
  // A directory that may be searched but not listed still holds a book under its exact name.
  if (fd < 0 && (errno == EACCES || errno == EPERM)) {
    fd = retryOnInterrupt(
        [&] { return ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
  }
#endif
  if (fd < 0)
    throw Failure(FailureCode::deviceUnavailable, whereOpen);
  return Descriptor(fd);
}

// The book file's name as the directory spells it (BookNameChoice). When the directory
// cannot be listed, the exact name is tried as it stands.
std::string findBookName(int directoryFd) {
  BookNameChoice<char> choice;
  const int listingFd = ::dup(directoryFd);
  DIR* listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
  if (listing == nullptr) {
    if (listingFd >= 0)
      ::close(listingFd);
    return choice.chosen();
  }
  while (const dirent* entry = ::readdir(listing))
    choice.consider(entry->d_name);
  ::closedir(listing);
  return choice.chosen();
}

bool isRefusal(int err) {
  return err == EACCES || err == EPERM || err == EROFS || err == ETXTBSY;
}

// A handle on the named file that opens nothing but the name: a FIFO, a device or a file
// watched for writes learns nothing of it. Symbolic links are followed.
int openHandle(int directoryFd, const std::string& name) {
  return retryOnInterrupt(
      [&] { return ::openat(directoryFd, name.c_str(), O_PATH | O_NOCTTY | O_CLOEXEC); });
}

// The program only reads, so reading comes first; the other accesses are tried only where
// reading is refused, so that a book that may only be written still opens and then fails
// at its first read. O_NONBLOCK makes a file held under another program's lease refuse the
// open at once instead of waiting for the lease to be given up.
int openForReading(int directoryFd, const std::string& path) {
  int fd = -1;
  for (const int access : {O_RDONLY, O_RDWR, O_WRONLY}) {
    fd = retryOnInterrupt([&] {
      return ::openat(directoryFd, path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    });
    if (fd >= 0 || !isRefusal(errno))
      break;
  }
  return fd;
}

struct stat statusOf(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0)
    throw Failure(failureForOpenError(errno), whereOpen);
  return status;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Creates an empty book file, never through a symbolic link and never over an existing file.
void createEmptyBook(int directoryFd) {
  const std::string name(bookFileName);
  const int fd = retryOnInterrupt([&] {
    return ::openat(directoryFd, name.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  });
  if (fd < 0)
    throw Failure(failureForOpenError(errno), whereOpen);
  ::close(fd);
}

// The book's type is learned from the handle before the book is opened: what is not a
// regular file (a FIFO with a program waiting at its other end, a device) is refused without
// being opened. The book is then opened through the handle's own link in /proc, so that
// nothing put in its place meanwhile is opened; where /proc is missing, by its name again,
// and kept only when it is still the file looked at.
Descriptor openRegularFile(int directoryFd, const std::string& name, int handle) {
  const struct stat looked = statusOf(handle);
  if (!S_ISREG(looked.st_mode))
    throw Failure(FailureCode::pathFileAccessError, whereOpen);
  int fd = openForReading(AT_FDCWD, "/proc/self/fd/" + std::to_string(handle));
  // Some systems' /proc refuses to reopen its links (the web page's does): by name, then.
  if (fd < 0 && (errno == ENOENT || errno == EACCES))
    fd = openForReading(directoryFd, name);
  if (fd < 0)
    throw Failure(failureForOpenError(errno), whereOpen);
  Descriptor book(fd);
  if (!sameFile(statusOf(book.get()), looked))
    throw Failure(FailureCode::pathFileAccessError, whereOpen);
  return book;
}

Descriptor openOrCreate(int directoryFd, bool& created) {
  std::string name = findBookName(directoryFd);
  int handle = openHandle(directoryFd, name);
  if (handle < 0 && errno == ENOENT) {
    createEmptyBook(directoryFd);
    created = true;
    name = bookFileName;
    handle = openHandle(directoryFd, name);
  }
  if (handle < 0)
    throw Failure(failureForOpenError(errno), whereOpen);
  const Descriptor owned(handle);
  return openRegularFile(directoryFd, name, owned.get());
}

// The size in bytes, learned by moving to the end and back to where the position was.
std::int64_t measure(int fd) {
  const off_t noted = ::lseek(fd, 0, SEEK_CUR);
  const off_t end = noted < 0 ? -1 : ::lseek(fd, 0, SEEK_END);
  if (end < 0 || ::lseek(fd, noted, SEEK_SET) < 0) {
    throw Failure(FailureCode::badRecordNumber, whereOpen);
  }
  return static_cast<std::int64_t>(end);
}

}  // namespace

void BookFile::openBookFile(const std::string& directory) {
  close();
  const Descriptor directoryFd = openDirectory(directory);
  createdEmpty_ = false;
  Descriptor book = openOrCreate(directoryFd.get(), createdEmpty_);
  const std::int64_t size = measure(book.get());
  recordCount_ = recordCountOf(size);
  descriptor_ = book.release();
}

BookFile::ReadResult BookFile::readAt(std::uint64_t offset, char* into, std::size_t size) const {
  const ssize_t got = retryOnInterrupt(
      [&] { return ::pread(descriptor_, into, size, static_cast<off_t>(offset)); });
  if (got < 0)
    return {0, Failure(failureForReadError(errno), whereRead)};
  return {static_cast<std::size_t>(got), std::nullopt};
}

void BookFile::close() {
  if (descriptor_ >= 0)
    ::close(std::exchange(descriptor_, -1));
}

}  // namespace zorabel
