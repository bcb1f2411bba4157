// TextPacker: a text, given in pieces, packed into book records that read as meant, and
// every change that took.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zorabel {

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

}  // namespace zorabel
