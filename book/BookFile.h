// BookFile: the book's text, a file of fixed 80-byte records; open, measure, read one record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "book/BookName.h"
#include "console/Failure.h"

namespace zorabel {

inline constexpr std::size_t recordSize = 80;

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
  static float recordCountOf(std::int64_t size);

  int descriptor_ = -1;  // on Windows, the file's handle
  float recordCount_ = 0;
  bool createdEmpty_ = false;
  std::array<char, recordSize> buffer_{};
};

}  // namespace zorabel
