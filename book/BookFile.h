// BookFile: the book's text, a file of fixed 80-byte records; open, measure, read records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "book/BookName.h"
#include "console/Failure.h"

namespace zorabel {

inline constexpr std::size_t recordSize = 80;
// The most records one readRecords takes: a page's.
inline constexpr int recordsAtOnce = 20;

// What the host's error number `err` (errno) means as a failure of opening or creating the
// book file, and of reading a record.
FailureCode failureForOpenError(int err);
FailureCode failureForReadError(int err);

class BookFile {
 public:
  BookFile() = default;
  ~BookFile();
  BookFile(const BookFile&) = delete;
  BookFile& operator=(const BookFile&) = delete;
  BookFile(BookFile&& other) noexcept;
  BookFile& operator=(BookFile&& other) noexcept;

  // Opens the book file in `directory`, its name matched without regard to case, or creates
  // an empty `tomarind.rnd` there when none exists; sets recordCount. Throws Failure.
  void openBookFile(const std::string& directory = ".");

  // Fills recordBuffer with record n (numbered from 1); bytes beyond the end of the file read
  // as NUL. Throws Failure 63 for a record number that has no 32-bit offset.
  void readRecord(std::int32_t n);

  // Reads records first to first + count - 1 (count at most recordsAtOnce) anew, all with
  // one read of the file. Each record is as readRecord would read it, and fails as it would:
  // record(i) throws the failure that reading record first + i alone would have thrown, so
  // that the records before it can be used first.
  void readRecords(std::int32_t first, int count);
  // Record first + index of the last readRecords: always exactly 80 bytes.
  std::string_view record(int index) const;

  // True when no book file was found, so that openBookFile created an empty one.
  bool createdEmpty() const { return createdEmpty_; }

  // The file's size in bytes divided by 80, as measured at open; not rounded.
  float recordCount() const { return recordCount_; }

  // The record last read: always exactly 80 bytes.
  std::string_view recordBuffer() const { return {buffer_.data(), buffer_.size()}; }

  bool isOpen() const { return descriptor_ >= 0; }
  void close();

 private:
  // Where record n begins; Failure 63 for a number that has no 32-bit offset.
  static std::uint64_t recordOffset(std::int32_t n);
  static bool hasOffset(std::int32_t n);
  static float recordCountOf(std::int64_t size);
  // Reads up to `size` bytes at `offset` into `into`: the bytes read (fewer at the end of
  // the file), or the failure.
  struct ReadResult {
    std::size_t got = 0;
    std::optional<Failure> failure;
  };
  ReadResult readAt(std::uint64_t offset, char* into, std::size_t size) const;
  // Reads `count` consecutive records at `offset` into records_, one read each, up to the
  // first that fails.
  void readRecordsOneByOne(std::uint64_t offset, int count);

  int descriptor_ = -1;  // on Windows, the file's handle
  float recordCount_ = 0;
  bool createdEmpty_ = false;
  std::array<char, recordSize> buffer_{};
  std::array<char, recordSize * recordsAtOnce> records_{};
  int recordsRead_ = 0;
  std::optional<Failure> recordsFailure_;  // what record(recordsRead_) and after throw
};

}  // namespace zorabel
