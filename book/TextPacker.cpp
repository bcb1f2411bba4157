#include "book/TextPacker.h"

#include <algorithm>
#include <optional>

#include "book/ActingBytes.h"
#include "book/BookFile.h"
#include "console/Cp437.h"

namespace zorabel {

TextError::TextError(std::size_t line, std::size_t column, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ", column " + std::to_string(column) +
                         ": " + what),
      line_(line),
      column_(column) {}

namespace {

constexpr std::uint8_t questionMark = '?';
constexpr std::uint8_t blankByte = ' ';
constexpr char32_t byteOrderMark = U'\uFEFF';
// Records are handed on in runs of about this many bytes.
constexpr std::size_t recordRun = recordSize * 1024;

// A glyph whose code acts on the screen, and the code of a glyph that looks like it.
std::optional<std::uint8_t> lookalike(char32_t c) {
  if (c == U'\u2022')
    return 249;  // bullet: bullet operator
  return std::nullopt;
}

// Decodes UTF-8 a byte at a time, so that a character may span two pieces of the text.
// Refuses what is not valid UTF-8: a bad lead or continuation byte, an overlong form, a
// surrogate or a value beyond U+10FFFF.
class Utf8Decoder {
 public:
  enum class Step { character, more, invalid };

  Step feed(std::uint8_t byte) {
    if (needed_ == 0)
      return start(byte);
    if ((byte & 0xC0) != 0x80)
      return Step::invalid;
    value_ = (value_ << 6) | (byte & 0x3F);
    if (--needed_ > 0)
      return Step::more;
    if (value_ < least_ || value_ > 0x10FFFF || (value_ >= 0xD800 && value_ <= 0xDFFF))
      return Step::invalid;
    return Step::character;
  }
  char32_t value() const { return value_; }
  bool inCharacter() const { return needed_ > 0; }

 private:
  Step start(std::uint8_t lead) {
    if (lead < 0x80) {
      value_ = lead;
      return Step::character;
    }
    if ((lead & 0xE0) == 0xC0) {
      needed_ = 1, value_ = lead & 0x1F, least_ = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      needed_ = 2, value_ = lead & 0x0F, least_ = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      needed_ = 3, value_ = lead & 0x07, least_ = 0x10000;
    } else {
      return Step::invalid;
    }
    return Step::more;
  }

  int needed_ = 0;
  char32_t value_ = 0;
  char32_t least_ = 0;
};

// One byte of a record, with the column of the text character it came from.
struct PackedByte {
  std::uint8_t code;
  std::size_t column;
};

}  // namespace

// The text goes through three stages, a byte at a time: line ends and UTF-8 are found
// (takeByte), each character becomes record bytes (addUnicode, addCp437), and the bytes of a
// line are broken into records (addByte). The last stage keeps at most 81 bytes of a line
// and counts blanks instead of keeping them, since trailing blanks are dropped: a line of
// any length packs in the same small memory.
class TextPacker::Impl {
 public:
  Impl(const PackOptions& options, PackSink& sink) : options_(options), sink_(sink) {
    line_.reserve(recordSize + 1);
  }

  void add(std::string_view text) {
    for (const char c : text)
      takeByte(static_cast<std::uint8_t>(c));
  }

  void finish() {
    if (decoder_.inCharacter())
      throw TextError(lineNumber_, column_, "not valid UTF-8");
    pendingReturn_ = false;  // a carriage return before the end ends the line like one
    if (lineOpen_)
      endLine();
    writeLeadIn();
    const std::int64_t made = counts_.blankBefore + counts_.fromText;
    if (options_.padTo > made) {
      counts_.blankAfter = options_.padTo - made;
      writeBlankRecords(counts_.blankAfter);
    }
    flush();
  }

  TextPacker::Counts counts() const { return counts_; }

 private:
  enum class LineState { filling, droppingRest };

  void takeByte(std::uint8_t byte) {
    if (pendingReturn_) {
      pendingReturn_ = false;
      if (byte == '\n') {
        endLine();
        return;
      }
      takeCharacter('\r');
    }
    if (decoder_.inCharacter()) {
      takeUtf8Byte(byte);
      return;
    }
    ++column_;
    lineOpen_ = true;
    if (byte == '\n') {
      endLine();
    } else if (byte == '\r') {
      pendingReturn_ = true;  // a line end when a line feed follows, else a character
    } else if (options_.encoding == TextEncoding::cp437) {
      addCp437(byte);
    } else if (byte >= 0x20 && byte < 0x7F) {
      addByte(byte);  // printable ASCII, most of a text, is itself in code page 437
      pastStart_ = true;
    } else {
      takeUtf8Byte(byte);
    }
  }

  // A carriage return that turned out to be a character: its column is already counted.
  void takeCharacter(std::uint8_t byte) {
    if (options_.encoding == TextEncoding::cp437) {
      addCp437(byte);
    } else {
      addUnicode(byte);
    }
  }

  void takeUtf8Byte(std::uint8_t byte) {
    switch (decoder_.feed(byte)) {
      case Utf8Decoder::Step::more:
        return;
      case Utf8Decoder::Step::invalid:
        throw TextError(lineNumber_, column_, "not valid UTF-8");
      case Utf8Decoder::Step::character:
        break;
    }
    if (decoder_.value() == byteOrderMark && lineNumber_ == 1 && column_ == 1 && !pastStart_) {
      change(PackChangeKind::byteOrderMarkDropped, byteOrderMark, 0);
      column_ = 0;
      lineOpen_ = false;
    } else {
      addUnicode(decoder_.value());
    }
    pastStart_ = true;
  }

  void change(PackChangeKind kind, char32_t c = 0, std::uint8_t to = 0, std::size_t column = 0) {
    if (state_ == LineState::droppingRest)
      return;  // nothing past a cut reaches the book, so nothing there is changed
    sink_.change({lineNumber_, column == 0 ? column_ : column, kind, c, to});
  }

  void addCp437(std::uint8_t code) {
    if (code == '\t') {
      expandTab();
    } else if (code == 0 || isActingByte(code)) {
      change(PackChangeKind::controlCharacter, code, questionMark);
      addByte(questionMark);
    } else {
      addByte(code);
    }
  }

  void addUnicode(char32_t c) {
    if (c >= 0x20 && c < 0x7F) {
      addByte(static_cast<std::uint8_t>(c));  // printable ASCII is itself in code page 437
      return;
    }
    if (c == U'\t') {
      expandTab();
      return;
    }
    if (c < 0x20 || c == 0x7F) {
      change(PackChangeKind::controlCharacter, c, questionMark);
      addByte(questionMark);
      return;
    }
    const auto code = unicodeToCp437(c);
    if (!code || *code == 0) {
      change(PackChangeKind::notInCodePage, c, questionMark);
      addByte(questionMark);
    } else if (isActingByte(*code)) {
      const std::uint8_t replacement = lookalike(c).value_or(questionMark);
      change(PackChangeKind::actingGlyph, c, replacement);
      addByte(replacement);
    } else {
      addByte(*code);
    }
  }

  // Tab stops count from the start of the line, not of the record a wrap began.
  void expandTab() {
    change(PackChangeKind::tabExpanded, U'\t', blankByte);
    do {
      addByte(blankByte);
    } while (lineBytes_ % 8 != 0);
  }

  // Blanks wait in `pendingBlanks_` until a later byte shows they are not trailing blanks.
  void addByte(std::uint8_t code) {
    ++lineBytes_;
    if (state_ == LineState::droppingRest)
      return;
    if (code == blankByte) {
      if (line_.size() + ++pendingBlanks_ == recordSize + 1)
        blankPastRecordColumn_ = column_;
      return;
    }
    if (line_.size() + pendingBlanks_ > recordSize) {
      breakAfterBlanks(code);
      return;
    }
    if (pendingBlanks_ > 0) {
      line_.insert(line_.end(), pendingBlanks_, PackedByte{blankByte, 0});
      pendingBlanks_ = 0;
    }
    line_.push_back({code, column_});
    if (line_.size() > recordSize)
      breakLine();
  }

  // The record so far, then blanks past its end, then the present byte: the record ends in
  // blanks, which wrapping drops and cutting cuts at.
  void breakAfterBlanks(std::uint8_t code) {
    emitRecord(line_.size());
    if (options_.longLines == LongLines::cut) {
      change(PackChangeKind::lineCut, 0, 0, blankPastRecordColumn_);
      state_ = LineState::droppingRest;
      return;
    }
    change(PackChangeKind::lineWrapped);
    pendingBlanks_ = 0;
    line_.push_back({code, column_});
  }

  // 81 bytes, the last not blank: a record is full.
  void breakLine() {
    if (options_.longLines == LongLines::cut) {
      change(PackChangeKind::lineCut, 0, 0, line_[recordSize].column);
      emitRecord(recordSize);
      state_ = LineState::droppingRest;
      return;
    }
    const std::size_t end = breakPoint();
    emitRecord(end);
    std::size_t next = end;
    while (line_[next].code == blankByte)
      ++next;  // stops at the last byte, which is no blank
    line_.erase(line_.begin(), line_.begin() + static_cast<std::ptrdiff_t>(next));
    change(PackChangeKind::lineWrapped, 0, 0, line_.front().column);
  }

  // At the last blank that leaves at most 80 bytes before it, or at 80 when no blank past the
  // first byte does.
  std::size_t breakPoint() const {
    for (std::size_t k = recordSize; k >= 1; --k) {
      if (line_[k].code == blankByte)
        return k;
    }
    return recordSize;
  }

  // The first `length` bytes of the line as a record; they leave the line.
  void emitRecord(std::size_t length) {
    writeLeadIn();
    const std::size_t at = run_.size();
    run_.resize(at + recordSize, static_cast<char>(blankByte));
    for (std::size_t i = 0; i < length; ++i)
      run_[at + i] = static_cast<char>(line_[i].code);
    ++counts_.fromText;
    if (length == line_.size())
      line_.clear();
    if (run_.size() >= recordRun)
      flush();
  }

  void endLine() {
    if (state_ == LineState::filling)
      emitRecord(line_.size());
    line_.clear();
    pendingBlanks_ = 0;
    lineBytes_ = 0;
    state_ = LineState::filling;
    column_ = 0;
    lineOpen_ = false;
    pastStart_ = true;
    ++lineNumber_;
  }

  void writeLeadIn() {
    if (leadInWritten_)
      return;
    leadInWritten_ = true;
    counts_.blankBefore = std::max<std::int64_t>(options_.firstRecord - 1, 0);
    writeBlankRecords(counts_.blankBefore);
  }

  void writeBlankRecords(std::int64_t count) {
    for (; count > 0; --count) {
      run_.append(recordSize, static_cast<char>(blankByte));
      if (run_.size() >= recordRun)
        flush();
    }
  }

  void flush() {
    if (!run_.empty())
      sink_.records(run_);
    run_.clear();
  }

  const PackOptions options_;
  PackSink& sink_;
  TextPacker::Counts counts_;
  bool leadInWritten_ = false;
  std::string run_;  // records not yet handed on

  Utf8Decoder decoder_;
  bool pendingReturn_ = false;
  bool lineOpen_ = false;   // a byte of the present line was seen
  bool pastStart_ = false;  // a byte order mark is dropped only at the very start
  std::size_t lineNumber_ = 1;
  std::size_t column_ = 0;  // of the present character

  LineState state_ = LineState::filling;
  std::vector<PackedByte> line_;  // at most 81 bytes; the first is never a wrapped blank
  std::size_t pendingBlanks_ = 0;
  std::size_t blankPastRecordColumn_ = 0;  // the column of the pending blank at byte 81
  std::size_t lineBytes_ = 0;              // of the whole line, for the tab stops
};

TextPacker::TextPacker(const PackOptions& options, PackSink& sink)
    : impl_(std::make_unique<Impl>(options, sink)) {}
TextPacker::~TextPacker() = default;
void TextPacker::add(std::string_view text) {
  impl_->add(text);
}
void TextPacker::finish() {
  impl_->finish();
}
TextPacker::Counts TextPacker::counts() const {
  return impl_->counts();
}

namespace {

class CollectingSink : public PackSink {
 public:
  explicit CollectingSink(PackResult& result) : result_(result) {}
  void records(std::string_view bytes) override { result_.records += bytes; }
  void change(const PackChange& change) override { result_.changes.push_back(change); }

 private:
  PackResult& result_;
};

}  // namespace

PackResult packText(std::string_view text, const PackOptions& options) {
  PackResult result;
  CollectingSink sink(result);
  TextPacker packer(options, sink);
  packer.add(text);
  packer.finish();
  result.textRecords = packer.counts().fromText;
  return result;
}

}  // namespace zorabel
