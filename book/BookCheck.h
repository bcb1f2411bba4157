// BookCheck: what in a book would not read as meant, and text the reader never shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorabel {

struct BytePlace {
  std::int64_t record = 0;  // from 1
  int column = 0;           // 1 to 80
  std::uint8_t byte = 0;
  friend bool operator==(const BytePlace&, const BytePlace&) = default;
};

// Records `first` to `last`; none when `first` is 0.
struct RecordSpan {
  std::int64_t first = 0;
  std::int64_t last = 0;
  bool empty() const { return first == 0; }
  void add(std::int64_t record);
  friend bool operator==(const RecordSpan&, const RecordSpan&) = default;
};

struct BookCheck {
  std::uint64_t size = 0;
  float recordCount = 0;  // as the reader computes it
  std::uint64_t wholeRecords = 0;
  std::size_t shortRecordBytes = 0;  // bytes of a final short record; 0 when there is none
  std::uint64_t actingByteCount = 0;
  std::vector<BytePlace> actingBytes;  // the first ones found
  std::uint64_t nulByteCount = 0;
  std::vector<BytePlace> nulBytes;  // the first ones found
  // The first and last records with text (a byte neither blank nor NUL) that the page view
  // never shows: before its first page, and after its last.
  RecordSpan textBeforeFirstPage;
  RecordSpan textAfterLastPage;

  // Every record from 213 to 10301 is in the file whole.
  bool pageRecordsPresent() const;
  // The last record that is in the file, whole or short; 0 for an empty file.
  std::int64_t lastRecord() const;
  // Whole records only, every page record present, no acting byte, no NUL. Text that is
  // never shown is a warning, not a fault: the records read as intended.
  bool readsAsIntended() const;
};

// The findings about text that is never shown, a line each without its line end, e.g.
// "records 1 to 212 hold text that the reader never shows; ...".
std::vector<std::string> hiddenTextWarnings(const BookCheck& check);

// Checks a book given in pieces of any size, so that a large file need not be held whole.
class BookChecker {
 public:
  explicit BookChecker(std::size_t placesKept = 20) : placesKept_(placesKept) {}
  void add(std::string_view bytes);
  BookCheck result() const;

 private:
  void note(std::vector<BytePlace>& places, std::uint64_t& count, std::uint8_t byte);
  std::size_t placesKept_;
  BookCheck check_;
};

BookCheck checkBook(std::string_view book, std::size_t placesKept = 20);

// The findings as lines of text for a person, ending with the verdict.
std::string describeCheck(const BookCheck& check);

}  // namespace zorabel
