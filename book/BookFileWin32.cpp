// The book file on Windows: the same rules as elsewhere, through the Windows file API.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "book/BookFile.h"
#include "book/BookName.h"
#include "book/Utf16.h"

namespace zorabel {

// How the system's error codes (GetLastError) become the failures of the error trap's table:
//
//   open or create                              read
//   ACCESS_DENIED PRIVILEGE_NOT_HELD  75        ACCESS_DENIED INVALID_HANDLE  75
//   WRITE_PROTECT SHARING_VIOLATION             NOT_ENOUGH_MEMORY OUTOFMEMORY  7
//     LOCK_VIOLATION                  70        anything else                 57
//   DISK_FULL HANDLE_DISK_FULL DISK_QUOTA_EXCEEDED
//     TOO_MANY_OPEN_FILES             67
//   FILE_NOT_FOUND PATH_NOT_FOUND INVALID_NAME BAD_PATHNAME
//     FILENAME_EXCED_RANGE CANT_RESOLVE_FILENAME DIRECTORY   76
//   NOT_ENOUGH_MEMORY OUTOFMEMORY     7
//   CRC READ_FAULT WRITE_FAULT GEN_FAILURE IO_DEVICE         57
//   INVALID_DRIVE BAD_UNIT DEV_NOT_EXIST BAD_NETPATH BAD_NET_NAME  68
//   NOT_READY                         71
//   UNRECOGNIZED_MEDIA SECTOR_NOT_FOUND                      72
//   anything else                     75
FailureCode failureForOpenError(int err) {
  switch (static_cast<DWORD>(err)) {
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return FailureCode::pathFileAccessError;
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return FailureCode::permissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
#ifdef ERROR_DISK_QUOTA_EXCEEDED
    case ERROR_DISK_QUOTA_EXCEEDED:
#endif
    case ERROR_TOO_MANY_OPEN_FILES:
      return FailureCode::tooManyFiles;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_DIRECTORY:
      return FailureCode::pathNotFound;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return FailureCode::outOfMemory;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return FailureCode::deviceIoError;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return FailureCode::deviceUnavailable;
    case ERROR_NOT_READY:
      return FailureCode::diskNotReady;
    case ERROR_UNRECOGNIZED_MEDIA:
    case ERROR_SECTOR_NOT_FOUND:
      return FailureCode::diskMediaError;
    default:
      return FailureCode::pathFileAccessError;
  }
}

FailureCode failureForReadError(int err) {
  switch (static_cast<DWORD>(err)) {
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
      return FailureCode::pathFileAccessError;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return FailureCode::outOfMemory;
    default:
      return FailureCode::deviceIoError;
  }
}

namespace {

constexpr const char* whereOpen = "openBookFile";
constexpr const char* whereRead = "readRecord";

int lastError() {
  return static_cast<int>(::GetLastError());
}

// The book keeps its handle in an int: kernel handles have 32 significant bits on 64-bit
// Windows (the system guarantees they survive truncation and sign extension), and
// INVALID_HANDLE_VALUE becomes the -1 that means "not open".
int handleToInt(HANDLE handle) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

HANDLE intToHandle(int value) {
  return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(value));
}

// A handle closed when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE)
      ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

// Disk faults fail the call at once instead of asking the user to abort, retry or fail.
class NoCriticalErrorBox {
 public:
  NoCriticalErrorBox() { ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous_); }
  ~NoCriticalErrorBox() { ::SetThreadErrorMode(previous_, nullptr); }
  NoCriticalErrorBox(const NoCriticalErrorBox&) = delete;
  NoCriticalErrorBox& operator=(const NoCriticalErrorBox&) = delete;

 private:
  DWORD previous_ = 0;
};

// Names and the directory travel as UTF-8 and meet the system as UTF-16.
std::wstring widen(const std::string& text) {
  std::optional<std::wstring> wide = utf16Of(text);
  if (!wide)
    throw Failure(FailureCode::pathNotFound, whereOpen);
  return *std::move(wide);
}

std::wstring directoryPrefix(const std::string& directory) {
  std::wstring prefix = widen(directory.empty() ? std::string(".") : directory);
  if (prefix.back() != L'\\' && prefix.back() != L'/')
    prefix += L'\\';
  return prefix;
}

void requireDirectory(const std::wstring& prefix) {
  const DWORD attributes = ::GetFileAttributesW(prefix.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    throw Failure(FailureCode::deviceUnavailable, whereOpen);
  }
}

// The book file's name as the directory spells it (BookNameChoice). A directory that tells
// capitals from small letters is listed like any other.
std::wstring findBookName(const std::wstring& prefix) {
  BookNameChoice<wchar_t> choice;
  WIN32_FIND_DATAW entry{};
  const HANDLE listing = ::FindFirstFileExW((prefix + L"*").c_str(), FindExInfoBasic, &entry,
                                            FindExSearchNameMatch, nullptr, 0);
  if (listing == INVALID_HANDLE_VALUE)
    return choice.chosen();
  do {
    choice.consider(entry.cFileName);
  } while (::FindNextFileW(listing, &entry));
  ::FindClose(listing);
  return choice.chosen();
}

bool isRefusal(DWORD err) {
  return err == ERROR_ACCESS_DENIED || err == ERROR_WRITE_PROTECT ||
         err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION;
}

constexpr DWORD shareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The program only reads, so reading comes first; the other accesses are tried only where
// reading is refused, so that a book that may only be written still opens and then fails at
// its first read. Never asks for any sharing restriction.
Handle openExisting(const std::wstring& path) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (const DWORD access :
       {DWORD{GENERIC_READ}, GENERIC_READ | GENERIC_WRITE, DWORD{GENERIC_WRITE}}) {
    handle = ::CreateFileW(path.c_str(), access, shareEverything, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE || !isRefusal(::GetLastError()))
      break;
  }
  return Handle(handle);
}

// Creates an empty book file, never over an existing file.
void createEmptyBook(const std::wstring& path) {
  const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, shareEverything, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    throw Failure(failureForOpenError(lastError()), whereOpen);
  ::CloseHandle(handle);
}

Handle openOrCreate(const std::wstring& prefix, bool& createdEmpty) {
  Handle book = openExisting(prefix + findBookName(prefix));
  if (!book.valid() && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
    const std::wstring created = prefix + widen(std::string(bookFileName));
    createEmptyBook(created);
    createdEmpty = true;
    Handle reopened = openExisting(created);
    if (!reopened.valid())
      throw Failure(failureForOpenError(lastError()), whereOpen);
    return Handle(reopened.release());
  }
  if (!book.valid())
    throw Failure(failureForOpenError(lastError()), whereOpen);
  return Handle(book.release());
}

// Only a file on disk: a console, a pipe or a directory is refused.
void requireRegularFile(HANDLE handle) {
  if (::GetFileType(handle) != FILE_TYPE_DISK)
    throw Failure(FailureCode::pathFileAccessError, whereOpen);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information))
    throw Failure(failureForOpenError(lastError()), whereOpen);
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    throw Failure(FailureCode::pathFileAccessError, whereOpen);
}

// The size in bytes, learned by moving to the end and back to where the position was.
std::int64_t measure(HANDLE handle) {
  LARGE_INTEGER noted{};
  LARGE_INTEGER end{};
  const LARGE_INTEGER zero{};
  if (!::SetFilePointerEx(handle, zero, &noted, FILE_CURRENT) ||
      !::SetFilePointerEx(handle, zero, &end, FILE_END) ||
      !::SetFilePointerEx(handle, noted, nullptr, FILE_BEGIN)) {
    throw Failure(FailureCode::badRecordNumber, whereOpen);
  }
  return static_cast<std::int64_t>(end.QuadPart);
}

// Reads up to `size` bytes at `offset`; 0 at or beyond the end of the file.
std::optional<DWORD> readFileAt(HANDLE handle, char* into, DWORD size, std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  if (::ReadFile(handle, into, size, &got, &at))
    return got;
  if (::GetLastError() == ERROR_HANDLE_EOF)
    return DWORD{0};
  return std::nullopt;
}

}  // namespace

void BookFile::openBookFile(const std::string& directory) {
  close();
  const NoCriticalErrorBox quietly;
  const std::wstring prefix = directoryPrefix(directory);
  requireDirectory(prefix);
  createdEmpty_ = false;
  Handle book = openOrCreate(prefix, createdEmpty_);
  requireRegularFile(book.get());
  const std::int64_t size = measure(book.get());
  recordCount_ = recordCountOf(size);
  descriptor_ = handleToInt(book.release());
}

BookFile::ReadResult BookFile::readAt(std::uint64_t offset, char* into, std::size_t size) const {
  const NoCriticalErrorBox quietly;
  const std::optional<DWORD> got =
      readFileAt(intToHandle(descriptor_), into, static_cast<DWORD>(size), offset);
  if (!got)
    return {0, Failure(failureForReadError(lastError()), whereRead)};
  return {*got, std::nullopt};
}

void BookFile::close() {
  if (descriptor_ >= 0)
    ::CloseHandle(intToHandle(std::exchange(descriptor_, -1)));
}

}  // namespace zorabel
