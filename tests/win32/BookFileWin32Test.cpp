// The book file through the Windows file API: the same rules as on POSIX systems.
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>

#include "book/BookFile.h"
#include "harness/TempDirectory.h"

namespace zorabel {
namespace {

using testing::readFile;
using testing::TempDirectory;
using testing::writeFile;

// What the record buffer holds after a read that finds no bytes in the file.
const std::string nuls(recordSize, '\0');

// The filler letter depends on the column, so a record read from a shifted offset does not match.
// "record 7 " is 9 characters long, so its filler starts with 'a' + 9 = 'j'.
std::string numberedRecord(int n) {
  std::string record = "record " + std::to_string(n) + " ";
  while (record.size() < recordSize)
    record += static_cast<char>('a' + record.size() % 26);
  return record;
}

FailureCode openFailure(const std::string& directory) {
  BookFile book;
  try {
    book.openBookFile(directory);
  } catch (const Failure& failure) {
    return failure.code();
  }
  // Reached only when nothing was thrown. ADD_FAILURE marks the test as failed but does not leave
  // the function, so a value still has to be returned.
  ADD_FAILURE() << "openBookFile did not fail";
  return FailureCode{};
}

FILETIME lastWritten(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // EXPECT and not ASSERT, since a fatal assertion can only stand in a function returning void. If
  // the call fails, the zeroed data gives a zero time.
  EXPECT_TRUE(::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
  return data.ftLastWriteTime;
}

// Grown as a sparse file through the file API itself: the C library's truncate
// refuses to grow a file past the disk's free space, which a test machine may lack.
void growSparse(const std::filesystem::path& path, std::uint64_t size) {
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Leaves only this function; the calling test goes on.
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // DeviceIoControl needs somewhere to put the byte count when no OVERLAPPED structure is passed.
  DWORD returned = 0;
  // Not every file system can be sparse; growing it still works where space allows.
  ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  FILE_END_OF_FILE_INFO end{};
  // Moves the end of the file without writing any data; the bytes already there stay, and the
  // added range reads as zeros.
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  EXPECT_TRUE(::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end))
      << ::GetLastError();
  ::CloseHandle(file);
}

TEST(BookFileWin32, MissingFileIsCreatedEmptyAndReadsAsNuls) {
  TempDirectory dir;
  BookFile book;
  book.openBookFile(dir.path().string());
  EXPECT_TRUE(book.isOpen());
  EXPECT_EQ(book.recordCount(), 0.0f);
  // Reading past the end is no error and does not grow the file, which is still 0 bytes long after
  // the close.
  book.readRecord(10301);
  EXPECT_EQ(book.recordBuffer(), nuls);
  book.close();
  EXPECT_EQ(std::filesystem::file_size(dir / "tomarind.rnd"), 0u);
}

TEST(BookFileWin32, RecordsReadInAnyOrderWithTheShortLastOneFilledWithNuls) {
  TempDirectory dir;
  std::string bytes;
  for (int n = 1; n <= 300; ++n)
    bytes += numberedRecord(n);
  writeFile(dir / "tomarind.rnd", bytes + "HELLO");
  BookFile book;
  book.openBookFile(dir.path().string());
  // The file has 300 * 80 + 5 = 24005 bytes, and 24005 / 80 = 300.0625, which a float holds
  // exactly. The short last record counts as a fraction.
  EXPECT_EQ(book.recordCount(), 300.0625f);
  // Jumps back, one forward and back again, so each read must find its place from the record
  // number and not from where the last one ended.
  for (const std::int32_t n : {300, 213, 214, 1}) {
    book.readRecord(n);
    EXPECT_EQ(book.recordBuffer(), numberedRecord(n)) << "record " << n;
  }
  book.readRecord(301);
  EXPECT_EQ(book.recordBuffer(), "HELLO" + std::string(75, '\0'));
  book.readRecord(302);
  EXPECT_EQ(book.recordBuffer(), nuls);
  // These numbers must fail, unlike 302, which is merely past the end. Record 53687093 is the
  // first to start beyond 2^32, at 53687092 * 80 = 4294967360; cut to 32 bits, that offset would
  // be 64.
  for (const std::int32_t n : {0, -1, INT32_MIN, 53687093, INT32_MAX}) {
    EXPECT_THROW(book.readRecord(n), Failure) << "record " << n;
  }
}

TEST(BookFileWin32, NameIsMatchedWithoutRegardToCaseAndNothingIsCreated) {
  TempDirectory dir;
  writeFile(dir / "TOMARIND.RND", numberedRecord(1));
  BookFile book;
  book.openBookFile(dir.path().string());
  // A count of 1 shows that the existing file was opened; a newly created one would give 0.
  EXPECT_EQ(book.recordCount(), 1.0f);
  book.readRecord(1);
  EXPECT_EQ(book.recordBuffer(), numberedRecord(1));
  int names = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename(), "TOMARIND.RND");
    ++names;
  }
  // The loop alone would pass on an empty directory, so the entries are counted too.
  EXPECT_EQ(names, 1);
}

TEST(BookFileWin32, ReadOnlyFileOpensForReadingAndIsNeverWritten) {
  TempDirectory dir;
  const std::filesystem::path path = dir.path() / "tomarind.rnd";
  writeFile(path.string(), numberedRecord(1) + numberedRecord(2));
  // Without the attribute the test would prove nothing, hence ASSERT. It is taken off again at the
  // end because DeleteFile refuses read-only files.
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  const FILETIME before = lastWritten(path);
  {
    // The inner scope destroys the book before the time is taken again, so a write made while
    // closing would show as well.
    BookFile book;
    book.openBookFile(dir.path().string());
    book.readRecord(2);
    EXPECT_EQ(book.recordBuffer(), numberedRecord(2));
  }
  const FILETIME after = lastWritten(path);
  EXPECT_EQ(::CompareFileTime(&before, &after), 0);
  EXPECT_EQ(readFile(path.string()), numberedRecord(1) + numberedRecord(2));
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Opens an existing file only. The sharing flags say what other handles may do, and Windows checks
// them against handles that are already open too. Failure gives INVALID_HANDLE_VALUE, not null;
// the caller closes a valid handle.
HANDLE openShared(const std::filesystem::path& path, DWORD access, DWORD sharing) {
  return ::CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// The book is opened for reading only: a program that lets readers in but no writers still
// opens it alongside the reader.
TEST(BookFileWin32, OpenBookLetsInAProgramThatShutsOutWriters) {
  TempDirectory dir;
  const std::filesystem::path path = dir.path() / "tomarind.rnd";
  writeFile(path.string(), numberedRecord(1));
  BookFile book;
  book.openBookFile(dir.path().string());
  // Without FILE_SHARE_WRITE this open is refused if any handle on the file has write access, so
  // it succeeds only while the book holds none.
  const HANDLE other = openShared(path, GENERIC_READ, FILE_SHARE_READ);
  EXPECT_NE(other, INVALID_HANDLE_VALUE) << "error " << ::GetLastError();
  if (other != INVALID_HANDLE_VALUE)
    ::CloseHandle(other);
}

// Held by a program that lets only writers in: the book opens for writing, then its first
// read fails.
TEST(BookFileWin32, BookThatMayOnlyBeWrittenOpensAndFailsAtTheFirstRead) {
  TempDirectory dir;
  const std::filesystem::path path = dir.path() / "tomarind.rnd";
  writeFile(path.string(), numberedRecord(1));
  // FILE_SHARE_WRITE alone turns away every later open that asks for read access, whether or not
  // it asks for writing too.
  const HANDLE holder = openShared(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  BookFile book;
  book.openBookFile(dir.path().string());
  // The size can be measured although no record can be read.
  EXPECT_EQ(book.recordCount(), 1.0f);
  try {
    book.readRecord(1);
    ADD_FAILURE() << "the read did not fail";
  } catch (const Failure& failure) {
    // Reading through a handle without read access is ERROR_ACCESS_DENIED, which the table in the
    // last test maps to this code for reads. A sharing violation would give deviceIoError.
    EXPECT_EQ(failure.code(), FailureCode::pathFileAccessError);
  }
  book.close();
  ::CloseHandle(holder);
}

TEST(BookFileWin32, SizesBeyondFourGigabytesAreMeasured) {
  TempDirectory dir;
  const std::filesystem::path path = dir.path() / "tomarind.rnd";
  // The ull suffix matters, as 5 << 30 does not fit an int. The result is 5368709120 bytes, or
  // 67108864 records, a power of two that a float holds exactly. A size cut to 32 bits would count
  // as 1 GiB.
  const std::uintmax_t fiveGigabytes = 5ull << 30;
  writeFile(path.string(), numberedRecord(1));
  growSparse(path, fiveGigabytes);
  BookFile book;
  book.openBookFile(dir.path().string());
  EXPECT_EQ(book.recordCount(), static_cast<float>(fiveGigabytes / 80.0));
  book.readRecord(1);
  EXPECT_EQ(book.recordBuffer(), numberedRecord(1));
}

TEST(BookFileWin32, WhatCannotBeOpenedFailsWithTheSystemsReason) {
  TempDirectory dir;
  // A missing directory is reported as deviceUnavailable, although ERROR_PATH_NOT_FOUND by itself
  // maps to pathNotFound in the next test.
  EXPECT_EQ(openFailure((dir / "absent")), FailureCode::deviceUnavailable);

  std::filesystem::create_directory(dir / "a-directory");
  // A directory bearing the book's name: CreateFileW refuses to open it as a file with
  // ERROR_ACCESS_DENIED.
  std::filesystem::create_directory(dir.path() / "a-directory" / "tomarind.rnd");
  EXPECT_EQ(openFailure(dir / "a-directory"), FailureCode::pathFileAccessError);

  // Held by another program that lets no one else in: refused in all three modes.
  std::filesystem::create_directory(dir / "held");
  const std::filesystem::path held = dir.path() / "held" / "tomarind.rnd";
  writeFile(held.string(), numberedRecord(1));
  // A share mode of 0 shuts out every other open, even though this handle only reads. The sharing
  // violation becomes permissionDenied.
  const HANDLE holder = ::CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_EQ(openFailure(dir / "held"), FailureCode::permissionDenied);
  ::CloseHandle(holder);
}

// The same system error can mean one failure on opening and another on reading. In this table
// reads give deviceIoError except for denied access and lack of memory, which keep their own
// codes. ERROR_SHARING_VIOLATION, for one, is permissionDenied on open and deviceIoError on read.
TEST(BookFileWin32, SystemErrorsBecomeTheTrapsFailures) {
  const struct {
    DWORD error;
    FailureCode open;
    FailureCode read;
  } cases[] = {
      {ERROR_ACCESS_DENIED, FailureCode::pathFileAccessError, FailureCode::pathFileAccessError},
      {ERROR_SHARING_VIOLATION, FailureCode::permissionDenied, FailureCode::deviceIoError},
      {ERROR_WRITE_PROTECT, FailureCode::permissionDenied, FailureCode::deviceIoError},
      {ERROR_DISK_FULL, FailureCode::tooManyFiles, FailureCode::deviceIoError},
      {ERROR_TOO_MANY_OPEN_FILES, FailureCode::tooManyFiles, FailureCode::deviceIoError},
      {ERROR_PATH_NOT_FOUND, FailureCode::pathNotFound, FailureCode::deviceIoError},
      {ERROR_NOT_ENOUGH_MEMORY, FailureCode::outOfMemory, FailureCode::outOfMemory},
      {ERROR_CRC, FailureCode::deviceIoError, FailureCode::deviceIoError},
      {ERROR_INVALID_DRIVE, FailureCode::deviceUnavailable, FailureCode::deviceIoError},
      {ERROR_NOT_READY, FailureCode::diskNotReady, FailureCode::deviceIoError},
      {ERROR_UNRECOGNIZED_MEDIA, FailureCode::diskMediaError, FailureCode::deviceIoError},
      {ERROR_INVALID_FUNCTION, FailureCode::pathFileAccessError, FailureCode::deviceIoError},
  };
  for (const auto& c : cases) {
    // The mapping functions take an int, while Windows error codes are DWORD, which is unsigned.
    EXPECT_EQ(failureForOpenError(static_cast<int>(c.error)), c.open) << "error " << c.error;
    EXPECT_EQ(failureForReadError(static_cast<int>(c.error)), c.read) << "error " << c.error;
  }
}

}  // namespace
}  // namespace zorabel
