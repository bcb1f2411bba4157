/*
 * Opens real files in temporary directories through BookFile and checks which file it picks, what
 * its records hold and which FailureCode comes out when something fails. Most books come from
 * numberedBook, whose records name themselves, so a read at the wrong offset shows in the
 * comparison. A test opens the directory first, then reads with readRecord and recordBuffer, or
 * with readRecords and record. Tests about permissions do their work inside runUnprivileged and
 * hand back a small number, with 0 for success. The last test checks the errno tables directly,
 * without a file.
 */
#include "book/BookFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "harness/TempDirectory.h"

namespace zorabel {
namespace {

using testing::readFile;
using testing::runUnprivileged;
using testing::TempDirectory;
using testing::writeFile;

// What a record wholly beyond the end of the book reads as.
const std::string nuls(recordSize, '\0');

// Record n of a test book: its number and letters, filled to 80 bytes, distinct for each n.
std::string numberedRecord(int n) {
  std::string record = "record " + std::to_string(n) + " ";
  // The letter depends on the column: "record 1 " is 9 characters long, so its filling begins with
  // 'j', the letter for 9.
  while (record.size() < recordSize)
    record += static_cast<char>('a' + record.size() % 26);
  return record;
}

// Gives whole records only; tests that need a short last record append a few bytes.
std::string numberedBook(int records) {
  std::string book;
  for (int n = 1; n <= records; ++n)
    book += numberedRecord(n);
  return book;
}

// The code that openBookFile throws for `directory`. An open that succeeds is marked as a test
// failure here, and the default code is returned only so that the caller can go on.
FailureCode openFailure(const std::string& directory) {
  BookFile book;
  try {
    book.openBookFile(directory);
  } catch (const Failure& failure) {
    return failure.code();
  }
  ADD_FAILURE() << "openBookFile did not fail";
  return FailureCode{};
}

// The same for one record of a book the caller has set up, so several bad numbers can be tried on
// one open book.
FailureCode readFailure(BookFile& book, std::int32_t n) {
  try {
    book.readRecord(n);
  } catch (const Failure& failure) {
    return failure.code();
  }
  ADD_FAILURE() << "readRecord(" << n << ") did not fail";
  return FailureCode{};
}

TEST(BookFile, MissingFileIsCreatedEmptyAndReadsAsNuls) {
  TempDirectory dir;
  BookFile book;
  book.openBookFile(dir.path().string());
  EXPECT_EQ(book.recordCount(), 0.0f);
  // The new book has no bytes, so even record 1 lies beyond its end; that gives NUL bytes and not
  // a failure.
  for (const std::int32_t n : {1, 213, 10301}) {
    book.readRecord(n);
    EXPECT_EQ(book.recordBuffer(), nuls) << "record " << n;
  }
  book.close();
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "tomarind.rnd"));
  // Reading beyond the end must not have made the file grow.
  EXPECT_EQ(std::filesystem::file_size(dir / "tomarind.rnd"), 0u);
}

TEST(BookFile, ShortLastRecordReadsWithNulFill) {
  TempDirectory dir;
  // 85 bytes again give a count of 1.0625. The three reads below take a whole record, the short
  // one, and one that begins after the end of the file.
  const std::string bytes = numberedRecord(1) + "HELLO";
  writeFile(dir / "tomarind.rnd", bytes);
  BookFile book;
  book.openBookFile(dir.path().string());
  EXPECT_EQ(book.recordCount(), 1.0625f);
  book.readRecord(1);
  EXPECT_EQ(book.recordBuffer(), numberedRecord(1));
  book.readRecord(2);
  EXPECT_EQ(book.recordBuffer(), "HELLO" + std::string(75, '\0'));
  book.readRecord(3);
  EXPECT_EQ(book.recordBuffer(), nuls);
}

TEST(BookFile, FullBookReadsRecordsInAnyOrder) {
  TempDirectory dir;
  writeFile(dir / "tomarind.rnd", numberedBook(10301));
  BookFile book;
  book.openBookFile(dir.path().string());
  EXPECT_EQ(book.recordCount(), 10301.0f);
  // Starts at the last record and jumps back and forth, so each read has to find its own offset
  // instead of going on from the one before. 10302 is one past the end.
  for (const std::int32_t n : {10301, 213, 214, 1, 10300, 10302}) {
    book.readRecord(n);
    EXPECT_EQ(book.recordBuffer(), n <= 10301 ? numberedRecord(n) : nuls) << "record " << n;
    EXPECT_EQ(book.recordBuffer().size(), recordSize);
  }
}

TEST(BookFile, RecordNumbersWithoutA32BitOffsetAreBadRecordNumbers) {
  TempDirectory dir;
  BookFile book;
  book.openBookFile(dir.path().string());
  // Record n begins at (n - 1) * 80. For 53687093 that is 4294967360, just over the largest 32-bit
  // offset, 4294967295. INT32_MIN is there because n - 1 would overflow in 32 bits.
  for (const std::int32_t n : {0, -1, INT32_MIN, 53687093, INT32_MAX}) {
    EXPECT_EQ(readFailure(book, n), FailureCode::badRecordNumber) << "record " << n;
  }
  // The last record whose offset, 4294967280, still fits: beyond the end, so all NUL.
  book.readRecord(53687092);
  EXPECT_EQ(book.recordBuffer(), nuls);
}

// Each of the records that readRecords reads at once, against readRecord's of the same one.
TEST(BookFile, RecordsReadAtOnceAreThoseReadOneByOne) {
  TempDirectory dir;
  // Thirty whole records and a 31st of five bytes. The cases below stay inside the whole records,
  // run across the short one ({25, 20} covers 25 to 44), begin at it, or lie wholly beyond the end
  // ({40, 20}).
  writeFile(dir / "tomarind.rnd", numberedBook(30) + "HELLO");
  BookFile book;
  book.openBookFile(dir.path().string());
  // A second BookFile on the same file, so the single reads cannot disturb the records `book`
  // holds.
  BookFile alone;
  alone.openBookFile(dir.path().string());
  const std::pair<std::int32_t, int> cases[] = {{1, 20}, {2, 20},  {11, 20}, {25, 20},
                                                {31, 3}, {40, 20}, {7, 1},   {30, 2}};
  for (const auto& [first, count] : cases) {
    book.readRecords(first, count);
    for (int i = 0; i < count; ++i) {
      alone.readRecord(first + i);
      // record takes an index counted from 0 at `first`, not a record number.
      EXPECT_EQ(book.record(i), alone.recordBuffer()) << "record " << first + i;
    }
  }
}

// Unlike the two helpers above, this treats success as an ordinary answer, nullopt, because some
// records of one batch may be good and others bad.
std::optional<FailureCode> recordFailure(const BookFile& book, int index) {
  try {
    book.record(index);
  } catch (const Failure& failure) {
    return failure.code();
  }
  return std::nullopt;
}

// A record that readRecord could not read fails when it is taken, after those before it.
TEST(BookFile, RecordsReadAtOnceFailWhereTheyWouldAlone) {
  TempDirectory dir;
  BookFile book;
  book.openBookFile(dir.path().string());
  // Stands outside any try: asking for a bad range must not throw here. The failure waits until
  // record takes the bad one.
  book.readRecords(0, 3);
  EXPECT_EQ(recordFailure(book, 0), FailureCode::badRecordNumber);
  book.readRecords(-5, 20);
  EXPECT_EQ(recordFailure(book, 0), FailureCode::badRecordNumber);
  // 53687092 is the last record with a 32-bit offset.
  book.readRecords(53687090, 5);
  // The batch covers 53687090 to 53687094. Indexes 0 to 2 still have 32-bit offsets and read as
  // NUL, while 3 and 4 are past the limit; the bad ones must not spoil the good ones.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(recordFailure(book, i), std::nullopt) << i;
    EXPECT_EQ(book.record(i), nuls);
  }
  EXPECT_EQ(recordFailure(book, 3), FailureCode::badRecordNumber);
  EXPECT_EQ(recordFailure(book, 4), FailureCode::badRecordNumber);
}

// No record is kept from one read to the next: a book changed meanwhile reads as it now is.
TEST(BookFile, RecordsAreReadAnewEachTime) {
  TempDirectory dir;
  writeFile(dir / "tomarind.rnd", numberedBook(20));
  BookFile book;
  book.openBookFile(dir.path().string());
  // Brings the old record 20 into the book's buffer, so that a stale copy would show up at the
  // end.
  book.readRecords(1, 20);
  EXPECT_EQ(book.record(19), numberedRecord(20));
  {
    // "r+b" changes the bytes in place. The file is neither truncated nor replaced, so the
    // descriptor `book` already has open sees the change.
    std::FILE* file = std::fopen((dir / "tomarind.rnd").c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    const std::string changed(recordSize, 'x');
    // Record 20 begins after 19 records, at offset 1520.
    std::fseek(file, 19 * static_cast<long>(recordSize), SEEK_SET);
    std::fwrite(changed.data(), 1, changed.size(), file);
    std::fclose(file);
  }
  // Asks for exactly the same range again, the request that a kept buffer would be most likely to
  // answer.
  book.readRecords(1, 20);
  EXPECT_EQ(book.record(0), numberedRecord(1));
  EXPECT_EQ(book.record(19), std::string(recordSize, 'x'));
}

TEST(BookFile, PathThatIsNoRegularFileFailsAtOpenWithoutWaiting) {
  // `make` puts something other than a regular file under the book's name. For the FIFO, an open
  // that blocks would wait for a writer that does not come, and the test would hang.
  struct Case {
    const char* what;
    std::function<void(const TempDirectory&)> make;
  };
  const Case cases[] = {
      {"directory",
       [](const TempDirectory& d) { std::filesystem::create_directory(d / "tomarind.rnd"); }},
      {"FIFO",
       [](const TempDirectory& d) { ASSERT_EQ(::mkfifo((d / "tomarind.rnd").c_str(), 0644), 0); }},
      {"device",
       [](const TempDirectory& d) {
         // A link to /dev/null gives a device without the rights mknod needs, and shows that the
         // type of the link's target is what counts.
         std::filesystem::create_symlink("/dev/null", d / "tomarind.rnd");
       }},
  };
  for (const Case& c : cases) {
    TempDirectory dir;
    c.make(dir);
    EXPECT_EQ(openFailure(dir.path().string()), FailureCode::pathFileAccessError) << c.what;
  }
}

TEST(BookFile, NameIsMatchedWithoutRegardToCase) {
  TempDirectory dir;
  writeFile(dir / "TOMARIND.RND", numberedBook(2));
  BookFile book;
  book.openBookFile(dir.path().string());
  EXPECT_EQ(book.recordCount(), 2.0f);
  book.readRecord(2);
  EXPECT_EQ(book.recordBuffer(), numberedRecord(2));
  // Tells something only on a file system that keeps the two spellings apart; elsewhere both names
  // would find the one file.
  EXPECT_FALSE(std::filesystem::exists(dir / "tomarind.rnd")) << "no second book was created";
}

TEST(BookFile, AmongSeveralMatchesTheExactNameWinsThenByteOrder) {
  struct Case {
    std::vector<std::pair<std::string, int>> files;  // name, records
    float expectedCount;
  };
  // The record count tells which file was opened. In the first case the exact name wins although
  // TOMARIND.RND comes before it in byte order. In the second no name is exact, and capitals sort
  // before small letters, so TOMARIND.RND is taken.
  const Case cases[] = {
      {{{"TOMARIND.RND", 1}, {"tomarind.rnd", 2}, {"Tomarind.rnd", 3}}, 2.0f},
      {{{"Tomarind.Rnd", 3}, {"TOMARIND.RND", 1}, {"tomarind.RND", 4}}, 1.0f},
  };
  for (const Case& c : cases) {
    TempDirectory dir;
    for (const auto& [name, records] : c.files)
      writeFile(dir / name, numberedBook(records));
    BookFile book;
    book.openBookFile(dir.path().string());
    EXPECT_EQ(book.recordCount(), c.expectedCount);
  }
}

TEST(BookFile, CreateNeverFollowsADanglingSymbolicLink) {
  {
    TempDirectory dir;
    // The link points to a name that does not exist. An ordinary creating open would follow it and
    // create `victim`; here the open has to fail, because the link already occupies the book's
    // name.
    std::filesystem::create_symlink("victim", dir / "tomarind.rnd");
    EXPECT_EQ(openFailure(dir.path().string()), FailureCode::pathFileAccessError);
    EXPECT_FALSE(std::filesystem::exists(dir / "victim"));
  }
  {
    // A dangling link under another spelling: the book is created under the program's name.
    TempDirectory dir;
    std::filesystem::create_symlink("victim", dir / "TOMARIND.RND");
    BookFile book;
    book.openBookFile(dir.path().string());
    EXPECT_EQ(book.recordCount(), 0.0f);
    EXPECT_FALSE(std::filesystem::exists(dir / "victim"));
    // symlink_status does not follow links, so this shows that the new book is a file itself and
    // not a link to one.
    EXPECT_TRUE(
        std::filesystem::is_regular_file(std::filesystem::symlink_status(dir / "tomarind.rnd")));
  }
}

TEST(BookFile, BookThroughASymbolicLinkOpens) {
  TempDirectory dir;
  writeFile(dir / "real.rnd", numberedBook(3));
  // The counterpart of the test above: a link whose target exists is followed.
  std::filesystem::create_symlink("real.rnd", dir / "tomarind.rnd");
  BookFile book;
  book.openBookFile(dir.path().string());
  EXPECT_EQ(book.recordCount(), 3.0f);
}

TEST(BookFile, DirectoryThatCannotBeOpenedIsDeviceUnavailable) {
  TempDirectory dir;
  EXPECT_EQ(openFailure(dir / "no-such-directory"), FailureCode::deviceUnavailable);
  // A plain file given as the directory fails with the same code as a directory that is missing.
  writeFile(dir / "plain", "");
  EXPECT_EQ(openFailure(dir / "plain"), FailureCode::deviceUnavailable);
}

TEST(BookFile, ReadOnlyFileOpensForReadingAndReads) {
  TempDirectory dir;
  writeFile(dir / "tomarind.rnd", numberedBook(3));
  ::chmod((dir / "tomarind.rnd").c_str(), 0444);
  ::chmod(dir.path().c_str(), 0555);
  // The modes set above allow reading the book but neither writing it nor creating files beside
  // it, so an open that asks for write access would be refused.
  const std::string directory = dir.path().string();
  // Root is not held back by permission bits, so the work runs without root's rights. The callback
  // reports by number: 2 is a wrong count, 3 a wrong record, and 10 or more a Failure.
  const int result = runUnprivileged([&] {
    BookFile book;
    try {
      book.openBookFile(directory);
      book.readRecord(3);
    } catch (const Failure& failure) {
      // Keeps the last two digits of the failure number and adds 10, so the result cannot be taken
      // for 0, 2 or 3.
      return 10 + failure.number() % 100;
    }
    if (book.recordCount() != 3.0f)
      return 2;
    return book.recordBuffer() == numberedRecord(3) ? 0 : 3;
  });
  // Without dropping root the modes would have no effect and the result would tell nothing, so the
  // test is skipped, not failed.
  if (result == testing::couldNotDropRoot)
    GTEST_SKIP() << "running as root and cannot drop it";
  EXPECT_EQ(result, 0);
}

TEST(BookFile, WriteOnlyFileOpensAndFailsAtTheFirstRead) {
  TempDirectory dir;
  writeFile(dir / "tomarind.rnd", numberedBook(3));
  ::chmod((dir / "tomarind.rnd").c_str(), 0222);
  ::chmod(dir.path().c_str(), 0555);
  const std::string directory = dir.path().string();
  // Mode 0222 refuses reading, yet the open must succeed and the refusal appear at the first read.
  // 2 means the open failed, 3 that the read failed with another code, 4 that the read went
  // through.
  const int result = runUnprivileged([&] {
    BookFile book;
    try {
      book.openBookFile(directory);
    } catch (const Failure&) {
      return 2;
    }
    try {
      book.readRecord(1);
    } catch (const Failure& failure) {
      return failure.code() == FailureCode::pathFileAccessError ? 0 : 3;
    }
    return 4;
  });
  if (result == testing::couldNotDropRoot)
    GTEST_SKIP() << "running as root and cannot drop it";
  EXPECT_EQ(result, 0);
}

TEST(BookFile, MissingBookInADirectoryThatCannotBeWrittenFails) {
  TempDirectory dir;
  ::chmod(dir.path().c_str(), 0555);
  const std::string directory = dir.path().string();
  // The directory can be searched but not written, so the missing book cannot be created, and that
  // has to come out as a failure of the open.
  const int result = runUnprivileged([&] {
    BookFile book;
    try {
      book.openBookFile(directory);
    } catch (const Failure& failure) {
      return failure.code() == FailureCode::pathFileAccessError ? 0 : 2;
    }
    return 3;
  });
  if (result == testing::couldNotDropRoot)
    GTEST_SKIP() << "running as root and cannot drop it";
  EXPECT_EQ(result, 0);
  // Looks at the directory as well, since a failure code alone would not show whether a file was
  // left behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "tomarind.rnd"));
}

TEST(BookFile, ReadingNeverChangesTheBook) {
  TempDirectory dir;
  const std::string bytes = numberedBook(300) + "tail";
  writeFile(dir / "tomarind.rnd", bytes);
  struct stat before {};
  ASSERT_EQ(::stat((dir / "tomarind.rnd").c_str(), &before), 0);
  {
    BookFile book;
    book.openBookFile(dir.path().string());
    // Goes 1, 8, 15 and so on to 316, so the last few reads are beyond the end. The step passes
    // over 301, the short record with "tail", which is why that one is read separately below.
    for (std::int32_t n = 1; n <= 320; n += 7)
      book.readRecord(n);
    book.readRecord(301);
  }
  // Taken after the inner block has destroyed `book`, so a change made on closing would count too.
  // The access time is not compared, because reading may move it.
  struct stat after {};
  ASSERT_EQ(::stat((dir / "tomarind.rnd").c_str(), &after), 0);
  EXPECT_EQ(readFile(dir / "tomarind.rnd"), bytes);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST(BookFile, CloseEndsReadingAndOpenMayFollow) {
  TempDirectory dir;
  writeFile(dir / "tomarind.rnd", numberedBook(2));
  BookFile book;
  book.openBookFile(dir.path().string());
  EXPECT_TRUE(book.isOpen());
  book.close();
  EXPECT_FALSE(book.isOpen());
  // Reading a closed book gives the code that the table in the next test has for EBADF, not an I/O
  // error.
  EXPECT_EQ(readFailure(book, 1), FailureCode::pathFileAccessError);
  // The same object opens the book again, so close must leave nothing behind that prevents a
  // second open.
  book.openBookFile(dir.path().string());
  book.readRecord(2);
  EXPECT_EQ(book.recordBuffer(), numberedRecord(2));
}

TEST(BookFile, HostErrorsMapToTheTrapsFailureCodes) {
  // One errno and the codes expected for it when it comes from an open and when it comes from a
  // read.
  struct Case {
    int err;
    FailureCode open;
    FailureCode read;
  };
  // For reads, only ENOMEM and EBADF have a code of their own; the other rows give deviceIoError.
  // For opens, EACCES and EPERM give pathFileAccessError, while permissionDenied belongs to EROFS,
  // EAGAIN, ETXTBSY and EBUSY, so the names are no guide when a row is added.
  const Case cases[] = {
      {EACCES, FailureCode::pathFileAccessError, FailureCode::deviceIoError},
      {EPERM, FailureCode::pathFileAccessError, FailureCode::deviceIoError},
      {EROFS, FailureCode::permissionDenied, FailureCode::deviceIoError},
      {EAGAIN, FailureCode::permissionDenied, FailureCode::deviceIoError},
      {ETXTBSY, FailureCode::permissionDenied, FailureCode::deviceIoError},
      {EBUSY, FailureCode::permissionDenied, FailureCode::deviceIoError},
      {ENOSPC, FailureCode::tooManyFiles, FailureCode::deviceIoError},
      {EDQUOT, FailureCode::tooManyFiles, FailureCode::deviceIoError},
      {EMFILE, FailureCode::tooManyFiles, FailureCode::deviceIoError},
      {ENFILE, FailureCode::tooManyFiles, FailureCode::deviceIoError},
      {ENOENT, FailureCode::pathNotFound, FailureCode::deviceIoError},
      {ENOTDIR, FailureCode::pathNotFound, FailureCode::deviceIoError},
      {ELOOP, FailureCode::pathNotFound, FailureCode::deviceIoError},
      {ENAMETOOLONG, FailureCode::pathNotFound, FailureCode::deviceIoError},
      {ENOMEM, FailureCode::outOfMemory, FailureCode::outOfMemory},
      {EIO, FailureCode::deviceIoError, FailureCode::deviceIoError},
      {ENXIO, FailureCode::deviceUnavailable, FailureCode::deviceIoError},
      {ENODEV, FailureCode::deviceUnavailable, FailureCode::deviceIoError},
      {ENOMEDIUM, FailureCode::diskNotReady, FailureCode::deviceIoError},
      {EMEDIUMTYPE, FailureCode::diskMediaError, FailureCode::deviceIoError},
      {EBADF, FailureCode::pathFileAccessError, FailureCode::pathFileAccessError},
      {EISDIR, FailureCode::pathFileAccessError, FailureCode::deviceIoError},
      {EEXIST, FailureCode::pathFileAccessError, FailureCode::deviceIoError},
      {EINVAL, FailureCode::pathFileAccessError, FailureCode::deviceIoError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failureForOpenError(c.err), c.open) << "open, errno " << c.err;
    EXPECT_EQ(failureForReadError(c.err), c.read) << "read, errno " << c.err;
  }
}

}  // namespace
}  // namespace zorabel
