// What the book file is on every system: its records' places, its count, its ownership.
#include "book/BookFile.h"

#include <algorithm>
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
      buffer_(other.buffer_),
      records_(other.records_),
      recordsRead_(other.recordsRead_),
      recordsFailure_(other.recordsFailure_) {}

BookFile& BookFile::operator=(BookFile&& other) noexcept {
  if (this != &other) {
    close();
    descriptor_ = std::exchange(other.descriptor_, -1);
    recordCount_ = other.recordCount_;
    createdEmpty_ = other.createdEmpty_;
    buffer_ = other.buffer_;
    records_ = other.records_;
    recordsRead_ = other.recordsRead_;
    recordsFailure_ = other.recordsFailure_;
  }
  return *this;
}

bool BookFile::hasOffset(std::int32_t n) {
  return n > 0 && static_cast<std::uint64_t>(n - 1) * recordSize <=
                      std::numeric_limits<std::uint32_t>::max();
}

std::uint64_t BookFile::recordOffset(std::int32_t n) {
  if (!hasOffset(n))
    throw Failure(FailureCode::badRecordNumber, "readRecord");
  return static_cast<std::uint64_t>(n - 1) * recordSize;
}

void BookFile::readRecord(std::int32_t n) {
  const ReadResult read = readAt(recordOffset(n), buffer_.data(), buffer_.size());
  if (read.failure)
    throw *read.failure;
  // A record partly or wholly beyond the end reads as NUL bytes from there on.
  std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(read.got), buffer_.end(), '\0');
}

void BookFile::readRecords(std::int32_t first, int count) {
  count = std::clamp(count, 0, recordsAtOnce);
  recordsFailure_.reset();
  // Numbers only grow from the first: those with an offset come first.
  int numbered = 0;
  while (numbered < count && hasOffset(static_cast<std::int32_t>(std::int64_t{first} + numbered)))
    ++numbered;
  if (numbered < count)
    recordsFailure_ = Failure(FailureCode::badRecordNumber, "readRecord");
  recordsRead_ = numbered;
  if (numbered == 0)
    return;
  const std::uint64_t offset = recordOffset(first);
  const std::size_t bytes = recordSize * static_cast<std::size_t>(numbered);
  const ReadResult read = readAt(offset, records_.data(), bytes);
  if (read.failure) {
    // One of them cannot be read: which one, is found reading them one by one.
    readRecordsOneByOne(offset, numbered);
    return;
  }
  std::fill(records_.begin() + static_cast<std::ptrdiff_t>(read.got),
            records_.begin() + static_cast<std::ptrdiff_t>(bytes), '\0');
}

void BookFile::readRecordsOneByOne(std::uint64_t offset, int count) {
  for (int i = 0; i < count; ++i) {
    char* into = records_.data() + recordSize * static_cast<std::size_t>(i);
    const ReadResult read =
        readAt(offset + recordSize * static_cast<std::size_t>(i), into, recordSize);
    if (read.failure) {
      recordsRead_ = i;
      recordsFailure_ = read.failure;
      return;
    }
    std::fill(into + read.got, into + recordSize, '\0');
  }
}

std::string_view BookFile::record(int index) const {
  if (index < 0 || index >= recordsRead_)
    throw recordsFailure_.value_or(Failure(FailureCode::badRecordNumber, "readRecord"));
  return {records_.data() + recordSize * static_cast<std::size_t>(index), recordSize};
}

float BookFile::recordCountOf(std::int64_t size) {
  return static_cast<float>(static_cast<double>(size) / static_cast<double>(recordSize));
}

}  // namespace zorabel
