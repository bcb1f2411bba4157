// TextPacker: book records as text and back, and what in a book would not read as meant.
// Byte strings and streams of them, no files: shared by rndtool and the sample-book maker.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zorabel {

// The records the page view can show: its first page starts at 213, its last ends at 10301.
inline constexpr std::int64_t firstPageRecord = 213;
inline constexpr std::int64_t lastPageRecord = 10301;
// The last record whose offset the reader can reach (its offset must fit 32 bits).
inline constexpr std::int64_t lastReachableRecord = 53687092;

// Bytes that act on the text screen (bell, tab, line feed, home, clear, carriage return and
// the four cursor moves) in place of showing their glyph.
bool isActingByte(std::uint8_t byte);
// A short name of what an acting byte does, e.g. "tab".
std::string_view actingByteName(std::uint8_t byte);

// ---- unpack

// One record as the reader shows it, in UTF-8: code page 437 glyphs, NUL bytes (and the fill
// of a short record) blank, trailing blanks dropped. `record` may be shorter than 80 bytes.
std::string recordText(std::string_view record);

struct RecordRange {
  std::int64_t first = 1;
  std::int64_t last = std::numeric_limits<std::int64_t>::max();
};
enum class LineNumbers { off, on };

// One output line for record `number`, ending with a line feed; with LineNumbers::on the
// record number comes first, right-aligned in 5 columns, then ": " (": " without the blank
// when the record reads blank).
std::string unpackLine(std::int64_t number, std::string_view record, LineNumbers numbers);
// Every record of `book` inside `range`, one line each.
std::string unpackBook(std::string_view book, RecordRange range = {},
                       LineNumbers numbers = LineNumbers::off);

// ---- pack

enum class TextEncoding { utf8, cp437 };
enum class LongLines { wrap, cut };

struct PackOptions {
  TextEncoding encoding = TextEncoding::utf8;
  LongLines longLines = LongLines::wrap;
  std::int64_t padTo = 0;        // blank records are added up to this record number
  std::int64_t firstRecord = 1;  // the text's first line goes here, blank records before it
};

enum class PackChangeKind {
  byteOrderMarkDropped,
  tabExpanded,       // to spaces up to the next multiple of 8 columns
  lineWrapped,       // at a blank, or at column 80 when the word is longer; the record
                     // breaks before `column`
  lineCut,           // with LongLines::cut: from `column` on, dropped
  notInCodePage,     // written as '?'
  controlCharacter,  // would act on the screen (or is no glyph): written as '?'
  actingGlyph,       // a glyph whose code would act on the screen: written as `replacement`
};
inline constexpr std::size_t packChangeKinds = 7;

struct PackChange {
  std::size_t line = 0;    // from 1
  std::size_t column = 0;  // from 1, in characters of the text line (a tab counts as one)
  PackChangeKind kind = PackChangeKind::tabExpanded;
  char32_t character = 0;        // the character changed (a byte value for a code page 437 text)
  std::uint8_t replacement = 0;  // the byte written in its place, when one was
  friend bool operator==(const PackChange&, const PackChange&) = default;
};

// A text that cannot be packed as it stands: not valid UTF-8.
class TextError : public std::runtime_error {
 public:
  TextError(std::size_t line, std::size_t column, const std::string& what);
  std::size_t line() const { return line_; }
  std::size_t column() const { return column_; }

 private:
  std::size_t line_;
  std::size_t column_;
};

// Where a TextPacker delivers what it makes, as it makes it.
class PackSink {
 public:
  virtual ~PackSink() = default;
  virtual void records(std::string_view bytes) = 0;  // whole records, in order
  virtual void change(const PackChange& change) = 0;
};

// One record per line of a text given in pieces of any size (line feed or carriage return +
// line feed ends a line; a final line end makes no further record), filled with blanks to 80
// bytes, so that no byte that acts on the screen and no NUL reaches the records. It holds at
// most a record's worth of the text, so memory does not grow with the text or its lines.
class TextPacker {
 public:
  TextPacker(const PackOptions& options, PackSink& sink);
  ~TextPacker();
  TextPacker(const TextPacker&) = delete;
  TextPacker& operator=(const TextPacker&) = delete;

  void add(std::string_view text);  // throws TextError
  void finish();                    // the last line and the padding; throws TextError

  struct Counts {
    std::int64_t blankBefore = 0;  // records before the text's first line
    std::int64_t fromText = 0;
    std::int64_t blankAfter = 0;  // the padding
    std::int64_t total() const { return blankBefore + fromText + blankAfter; }
  };
  Counts counts() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

struct PackResult {
  std::string records;  // a multiple of 80 bytes
  std::vector<PackChange> changes;
  std::int64_t textRecords = 0;  // records made from the text, without the blank ones
};

// The whole of `text` packed at once, as TextPacker packs it. Throws TextError.
PackResult packText(std::string_view text, const PackOptions& options = {});

// How many changes of each kind, for a summary that need not keep every change.
class ChangeTally {
 public:
  void add(PackChangeKind kind) { ++counts_[static_cast<std::size_t>(kind)]; }
  std::uint64_t count(PackChangeKind kind) const { return counts_[static_cast<std::size_t>(kind)]; }
  std::uint64_t total() const;

 private:
  std::array<std::uint64_t, packChangeKinds> counts_{};
};

// "line 3, column 5: tab expanded to blanks", and the like.
std::string describeChange(const PackChange& change);
// "no changes", or "5 changes: 3 tabs expanded, 2 lines wrapped".
std::string summarizeChanges(const ChangeTally& tally);
std::string summarizeChanges(const std::vector<PackChange>& changes);

// ---- check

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
