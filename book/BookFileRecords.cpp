// What the book file is on every system: its records' places, its count, its ownership.
#include "book/BookFile.h"

#include <limits>
#include <utility>

namespace zorabel {

BookFile::~BookFile() {
  close();
}

BookFile::BookFile(BookFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      recordCount_(other.recordCount_),
      createdEmpty_(other.createdEmpty_),
      buffer_(other.buffer_) {}

BookFile& BookFile::operator=(BookFile&& other) noexcept {
  if (this != &other) {
    close();
    descriptor_ = std::exchange(other.descriptor_, -1);
    recordCount_ = other.recordCount_;
    createdEmpty_ = other.createdEmpty_;
    buffer_ = other.buffer_;
  }
  return *this;
}

std::uint64_t BookFile::recordOffset(std::int32_t n) {
  if (n <= 0)
    throw Failure(FailureCode::badRecordNumber, "readRecord");
  const std::uint64_t offset = static_cast<std::uint64_t>(n - 1) * recordSize;
  if (offset > std::numeric_limits<std::uint32_t>::max())
    throw Failure(FailureCode::badRecordNumber, "readRecord");
  return offset;
}

float BookFile::recordCountOf(std::int64_t size) {
  return static_cast<float>(static_cast<double>(size) / static_cast<double>(recordSize));
}

}  // namespace zorabel
