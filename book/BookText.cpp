/*
 * Converts between text and the book's fixed-size records of code page 437 bytes, and checks a
 * book's contents. Unpacking turns records into UTF-8 lines. Packing goes the other way: packText
 * splits the text and hands its lines in order to one LinePacker, which turns a line into bytes
 * with their source columns, trims it and breaks it into blank-padded records, noting alterations
 * in the shared PackResult. Checking feeds bytes in file order to a BookChecker, whose running
 * size is also the position of the next byte; result derives the record figures from it and
 * describeCheck words them.
 */
#include "book/BookText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>

#include "book/BookFile.h"
#include "console/Cp437.h"
#include "console/RealText.h"

namespace zorabel {

// Packing replaces these bytes and checking reports them, so a change here affects both. The names
// in actingByteName cover the same ten codes and must be kept in step.
bool isActingByte(std::uint8_t byte) {
  return byte == 7 || (byte >= 9 && byte <= 13) || (byte >= 28 && byte <= 31);
}

std::string_view actingByteName(std::uint8_t byte) {
  switch (byte) {
    case 7:
      return "bell";
    case 9:
      return "tab";
    case 10:
      return "line feed";
    case 11:
      return "home";
    case 12:
      return "clear screen";
    case 13:
      return "carriage return";
    case 28:
      return "cursor right";
    case 29:
      return "cursor left";
    case 30:
      return "cursor up";
    case 31:
      return "cursor down";
    // Empty for a byte that isActingByte rejects, which is why placeText tests that before adding
    // a name.
    default:
      return "";
  }
}

// ---- unpack

std::string recordText(std::string_view record) {
  std::string text;
  std::size_t shownLength = 0;  // bytes of `text` up to its last non-blank glyph
  for (const char c : record) {
    const auto code = static_cast<std::uint8_t>(c);
    // NUL is shown as a blank. Neither code moves `shownLength`, so blanks between glyphs stay and
    // those after the last glyph are cut.
    if (code == 0 || code == ' ') {
      text += ' ';
      continue;
    }
    appendUtf8(text, cp437ToUnicode(code));
    shownLength = text.size();
  }
  // The length is in UTF-8 bytes, of which one glyph may take several, so the cut falls between
  // characters.
  text.resize(shownLength);
  return text;
}

std::string unpackLine(std::int64_t number, std::string_view record, LineNumbers numbers) {
  std::string line;
  const std::string text = recordText(record);
  if (numbers == LineNumbers::on) {
    char prefix[32];
    // The number is right-aligned in five columns, and a longer one widens the field instead of
    // being cut. A blank record ends at the colon, with no blank after it.
    std::snprintf(prefix, sizeof prefix, "%5lld:", static_cast<long long>(number));
    line = prefix;
    if (!text.empty())
      line += ' ';
  }
  line += text;
  line += '\n';
  return line;
}

std::string unpackBook(std::string_view book, RecordRange range, LineNumbers numbers) {
  std::string out;
  // Rounds up so that a short last record counts: with 80-byte records, 200 bytes give (200 + 79)
  // / 80 = 3.
  const auto records = static_cast<std::int64_t>((book.size() + recordSize - 1) / recordSize);
  const std::int64_t last = std::min(range.last, records);
  // Record numbers start at 1. The range is clamped to the records there are, so one that lies
  // wholly outside them gives an empty string.
  for (std::int64_t n = std::max<std::int64_t>(range.first, 1); n <= last; ++n) {
    const auto offset = static_cast<std::size_t>(n - 1) * recordSize;
    out += unpackLine(n, book.substr(offset, recordSize), numbers);
  }
  return out;
}

// ---- pack

TextError::TextError(std::size_t line, std::size_t column, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ", column " + std::to_string(column) +
                         ": " + what),
      line_(line),
      column_(column) {}

namespace {

constexpr std::uint8_t kQuestionMark = '?';
constexpr std::uint8_t kBlank = ' ';
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A glyph whose code acts on the screen, and the code of a glyph that looks like it.
std::optional<std::uint8_t> lookalike(char32_t c) {
  // U+2022 has code 7 in code page 437, which is the bell, so the bullet is stored as 249 instead.
  if (c == U'\u2022')
    return 249;  // bullet: bullet operator
  return std::nullopt;
}

// Decodes one UTF-8 character at `pos`, moving `pos` past it; nullopt when the bytes there are
// not valid UTF-8 (truncated, overlong, a surrogate or beyond U+10FFFF).
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& pos) {
  // The caller must make sure `pos` is inside the text. On failure `pos` does not move, so a
  // caller must stop there or step on by itself.
  const auto lead = static_cast<std::uint8_t>(text[pos]);
  int length;
  char32_t c;
  // The smallest value that needs this many bytes. Anything below it is overlong, as C0 80 would
  // be: it decodes to 0, under the 80 hex that two bytes require.
  char32_t least;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    // A continuation byte without a lead byte, or a byte from F8 hex up.
    return std::nullopt;
  }
  if (pos + static_cast<std::size_t>(length) > text.size())
    return std::nullopt;
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[pos + static_cast<std::size_t>(i)]);
    if ((next & 0xC0) != 0x80)
      return std::nullopt;
    // Each further byte adds six bits: E2 80 A2 starts as 2, becomes 80 hex, then 2022 hex.
    c = (c << 6) | (next & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return std::nullopt;
  pos += static_cast<std::size_t>(length);
  return c;
}

// One byte of a record, with the column of the text character it came from.
struct PackedByte {
  std::uint8_t code;
  std::size_t column;
};

// Packs one line at a time and appends to the result. It holds references to the options and the
// result, so both must outlive it; the byte buffer is emptied and reused from line to line.
class LinePacker {
 public:
  LinePacker(const PackOptions& options, PackResult& result) : options_(options), result_(result) {}

  void pack(std::string_view line, std::size_t lineNumber) {
    lineNumber_ = lineNumber;
    bytes_.clear();
    if (options_.encoding == TextEncoding::utf8) {
      decodeUtf8Line(line);
    } else {
      decodeCp437Line(line);
    }
    // Trimming comes before splitting, so trailing blanks cannot cause a wrap or a cut. It also
    // leaves a non-blank byte at the end of the line, which emitRecords needs to stop when it
    // skips blanks.
    while (!bytes_.empty() && bytes_.back().code == kBlank)
      bytes_.pop_back();
    emitRecords();
  }

 private:
  // Wraps and cuts pass no character, so both character fields stay 0 for them.
  void change(std::size_t column, PackChangeKind kind, char32_t c = 0, std::uint8_t to = 0) {
    result_.changes.push_back({lineNumber_, column, kind, c, to});
  }

  void decodeUtf8Line(std::string_view line) {
    std::size_t pos = 0;
    // Columns count decoded characters, not bytes, so an accented letter moves the column by one.
    for (std::size_t column = 1; pos < line.size(); ++column) {
      const auto c = decodeUtf8(line, pos);
      // The exception leaves packText, so the caller gets no partly packed result.
      if (!c)
        throw TextError(lineNumber_, column, "not valid UTF-8");
      addUnicode(*c, column);
    }
  }

  // Here a column is a byte. Codes such as 1 to 6 are kept as glyphs, while UTF-8 input has its
  // own characters for those glyphs and treats U+0001 to U+0006 as control characters.
  void decodeCp437Line(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto code = static_cast<std::uint8_t>(line[i]);
      const std::size_t column = i + 1;
      if (code == '\t') {
        expandTab(column);
      } else if (code == 0 || isActingByte(code)) {
        change(column, PackChangeKind::controlCharacter, code, kQuestionMark);
        add(kQuestionMark, column);
      } else {
        add(code, column);
      }
    }
  }

  void addUnicode(char32_t c, std::size_t column) {
    if (c == U'\t') {
      expandTab(column);
      return;
    }
    // Tested before the code page lookup, so that a raw control character is reported as one and
    // not as a glyph.
    if (c < 0x20 || c == 0x7F) {
      change(column, PackChangeKind::controlCharacter, c, kQuestionMark);
      add(kQuestionMark, column);
      return;
    }
    const auto code = unicodeToCp437(c);
    // Code 0 is treated as no code at all, because a NUL in a record reads as a blank and counts
    // against the book in the check.
    if (!code || *code == 0) {
      change(column, PackChangeKind::notInCodePage, c, kQuestionMark);
      add(kQuestionMark, column);
    } else if (isActingByte(*code)) {
      // The glyph exists in the code page, but its byte would act instead of showing. A lookalike
      // is used if there is one, otherwise a question mark.
      const std::uint8_t replacement = lookalike(c).value_or(kQuestionMark);
      change(column, PackChangeKind::actingGlyph, c, replacement);
      add(replacement, column);
    } else {
      add(*code, column);
    }
  }

  // Adds at least one blank, then goes on to the next multiple of 8: after 3 bytes it adds 5,
  // after 8 it adds 8. Stops are counted from the start of the whole line, before it is split into
  // records, and the tab is noted as one change.
  void expandTab(std::size_t column) {
    change(column, PackChangeKind::tabExpanded, U'\t', kBlank);
    do {
      add(kBlank, column);
    } while (bytes_.size() % 8 != 0);
  }

  void add(std::uint8_t code, std::size_t column) { bytes_.push_back({code, column}); }

  // The last emit runs even with no bytes, so an empty line becomes one blank record and the
  // records keep the spacing of the text.
  void emitRecords() {
    std::size_t start = 0;
    while (bytes_.size() - start > recordSize) {
      if (options_.longLines == LongLines::cut) {
        // The column is that of the first byte lost; the rest of the line is dropped.
        change(bytes_[start + recordSize].column, PackChangeKind::lineCut);
        emit(start, start + recordSize);
        return;
      }
      const std::size_t end = start + breakPointFrom(start);
      emit(start, end);
      start = end;
      // Blanks at the break go into neither record, so the next one starts with a glyph. After a
      // break inside a word there are none to skip.
      while (bytes_[start].code == kBlank)
        ++start;  // never runs off: no trailing blanks
      change(bytes_[start].column, PackChangeKind::lineWrapped);
    }
    emit(start, bytes_.size());
  }

  // Where a line longer than a record breaks, counted from `start`: at the last blank that
  // leaves at most 80 bytes before it, or at 80 when no blank past the first byte does.
  std::size_t breakPointFrom(std::size_t start) const {
    // More than a record remains, so the byte at `start + recordSize` exists, and a blank there
    // lets a full record stand unbroken. The search stops at 1 because a break at 0 would emit a
    // record with no text in it.
    for (std::size_t k = recordSize; k >= 1; --k) {
      if (bytes_[start + k].code == kBlank)
        return k;
    }
    return recordSize;
  }

  void emit(std::size_t begin, std::size_t end) {
    std::string& out = result_.records;
    for (std::size_t i = begin; i < end; ++i)
      out += static_cast<char>(bytes_[i].code);
    // The span must not be longer than a record: the subtraction is unsigned and would turn into a
    // huge count.
    out.append(recordSize - (end - begin), static_cast<char>(kBlank));
    ++result_.textRecords;
  }

  const PackOptions& options_;
  PackResult& result_;
  std::size_t lineNumber_ = 0;
  std::vector<PackedByte> bytes_;
};

std::string characterName(char32_t c) {
  char name[16];
  // At least four hex digits: 7 gives U+0007 and 1F600 hex gives U+1F600.
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

std::string glyphAndName(char32_t c) {
  std::string text;
  appendUtf8(text, c);
  return text + " (" + characterName(c) + ")";
}

}  // namespace

PackResult packText(std::string_view text, const PackOptions& options) {
  PackResult result;
  LinePacker packer(options, result);
  std::size_t pos = 0;
  if (options.encoding == TextEncoding::utf8 && text.starts_with(kByteOrderMark)) {
    // The mark takes up no column of its own, so the first character after it is reported at
    // column 1 too.
    result.changes.push_back({1, 1, PackChangeKind::byteOrderMarkDropped, U'\uFEFF', 0});
    pos = kByteOrderMark.size();
  }
  // A final line feed ends the last line and does not start another: `a\n` and `a` both give one
  // record, while `a\n\nb` gives three.
  for (std::size_t lineNumber = 1; pos < text.size(); ++lineNumber) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos)
      end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // One carriage return before the line end is taken as part of it. Any other is packed like the
    // rest of the line and becomes a question mark.
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    packer.pack(line, lineNumber);
    pos = end + 1;
  }
  // A negative padTo counts as 0. Padding only lengthens the book, and textRecords does not
  // include the records it adds.
  const auto padded = static_cast<std::size_t>(std::max<std::int64_t>(options.padTo, 0));
  if (result.records.size() < padded * recordSize) {
    result.records.resize(padded * recordSize, static_cast<char>(kBlank));
  }
  return result;
}

std::string describeChange(const PackChange& change) {
  std::string text =
      "line " + std::to_string(change.line) + ", column " + std::to_string(change.column) + ": ";
  switch (change.kind) {
    case PackChangeKind::byteOrderMarkDropped:
      return text + "byte order mark dropped";
    case PackChangeKind::tabExpanded:
      return text + "tab expanded to blanks";
    case PackChangeKind::lineWrapped:
      return text + "line too long, wrapped to a new record here";
    case PackChangeKind::lineCut:
      return text + "line too long, cut here";
    case PackChangeKind::notInCodePage:
      return text + glyphAndName(change.character) + " is not in code page 437, written as ?";
    case PackChangeKind::controlCharacter:
      return text + "control character " + characterName(change.character) + " written as ?";
    case PackChangeKind::actingGlyph: {
      std::string replacement;
      // The replacement is a code page 437 byte and has to be converted before it can join the
      // UTF-8 message.
      appendUtf8(replacement, cp437ToUnicode(change.replacement));
      return text + glyphAndName(change.character) + " would act on the screen, written as " +
             replacement;
    }
  }
  return text;
}

std::string summarizeChanges(const std::vector<PackChange>& changes) {
  if (changes.empty())
    return "no changes";
  struct Label {
    PackChangeKind kind;
    const char* one;
    const char* many;
  };
  // The order here is the order of the summary, whatever order the changes came in. A new kind
  // needs a row, or it would count in the total without being named.
  static constexpr std::array<Label, 7> labels = {{
      {PackChangeKind::byteOrderMarkDropped, "byte order mark dropped", "byte order marks dropped"},
      {PackChangeKind::tabExpanded, "tab expanded", "tabs expanded"},
      {PackChangeKind::lineWrapped, "line wrapped", "lines wrapped"},
      {PackChangeKind::lineCut, "line cut", "lines cut"},
      {PackChangeKind::notInCodePage, "character not in code page 437",
       "characters not in code page 437"},
      {PackChangeKind::controlCharacter, "control character", "control characters"},
      {PackChangeKind::actingGlyph, "glyph that would act on the screen",
       "glyphs that would act on the screen"},
  }};
  std::string text =
      std::to_string(changes.size()) + (changes.size() == 1 ? " change" : " changes");
  // The first kind follows a colon and later ones a comma, as in `3 changes: 2 tabs expanded, 1
  // line wrapped`.
  const char* separator = ": ";
  for (const Label& label : labels) {
    const auto count = std::count_if(changes.begin(), changes.end(),
                                     [&](const PackChange& c) { return c.kind == label.kind; });
    if (count == 0)
      continue;
    text += separator + std::to_string(count) + " " + (count == 1 ? label.one : label.many);
    separator = ", ";
  }
  return text;
}

// ---- check

bool BookCheck::pageRecordsPresent() const {
  return size >= static_cast<std::uint64_t>(lastPageRecord) * recordSize;
}

std::int64_t BookCheck::lastRecord() const {
  return static_cast<std::int64_t>(wholeRecords) + (shortRecordBytes > 0 ? 1 : 0);
}

bool BookCheck::readsAsIntended() const {
  return shortRecordBytes == 0 && pageRecordsPresent() && actingByteCount == 0 && nulByteCount == 0;
}

// Counts past the limit but stops keeping places, so a badly damaged book cannot fill memory.
void BookChecker::note(std::vector<BytePlace>& places, std::uint64_t& count, std::uint8_t byte) {
  ++count;
  if (places.size() >= placesKept_)
    return;
  // The size has not yet been raised for this byte, so it is the byte's offset from 0. With
  // 80-byte records, offset 165 gives record 3, column 6.
  const std::uint64_t offset = check_.size;
  places.push_back({static_cast<std::int64_t>(offset / recordSize) + 1,
                    static_cast<int>(offset % recordSize) + 1, byte});
}

void BookChecker::add(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == 0) {
      note(check_.nulBytes, check_.nulByteCount, byte);
    } else if (isActingByte(byte)) {
      note(check_.actingBytes, check_.actingByteCount, byte);
    }
    // Must come after note, which reads the size as a position. As the size carries over between
    // calls, a book may be added in pieces of any length.
    ++check_.size;
  }
}

BookCheck BookChecker::result() const {
  // The derived figures go into a copy, so more bytes may be added afterwards and the result asked
  // for again.
  BookCheck check = check_;
  check.recordCount =
      static_cast<float>(static_cast<double>(check.size) / static_cast<double>(recordSize));
  check.wholeRecords = check.size / recordSize;
  check.shortRecordBytes = static_cast<std::size_t>(check.size % recordSize);
  return check;
}

BookCheck checkBook(std::string_view book, std::size_t placesKept) {
  BookChecker checker(placesKept);
  checker.add(book);
  return checker.result();
}

namespace {

std::string placeText(const BytePlace& place) {
  std::string text = "  record " + std::to_string(place.record) + ", column " +
                     std::to_string(place.column) + ": byte " + std::to_string(place.byte);
  if (isActingByte(place.byte))
    text += " (" + std::string(actingByteName(place.byte)) + ")";
  return text + "\n";
}

std::string placesText(const char* what, std::uint64_t count,
                       const std::vector<BytePlace>& places) {
  if (count == 0)
    return std::string(what) + ": none\n";
  std::string text = std::string(what) + ": " + std::to_string(count) + "\n";
  for (const BytePlace& place : places)
    text += placeText(place);
  // Says how many places were counted but not kept, so the list is not taken for complete.
  if (count > places.size())
    text += "  ... and " + std::to_string(count - places.size()) + " more\n";
  return text;
}

std::string recordsText(const BookCheck& check) {
  std::string text = "records: " + std::to_string(check.wholeRecords) + " whole";
  if (check.shortRecordBytes == 0)
    return text + ", no short last record\n";
  return text + ", and a short last record " + std::to_string(check.lastRecord()) + " of " +
         std::to_string(check.shortRecordBytes) + " bytes (it reads with " +
         std::to_string(recordSize - check.shortRecordBytes) + " NUL bytes after them)\n";
}

std::string pageRecordsText(const BookCheck& check) {
  const std::string what = "records " + std::to_string(firstPageRecord) + " to " +
                           std::to_string(lastPageRecord) + " (those the page view shows): ";
  if (check.pageRecordsPresent()) {
    std::string text = what + "all present\n";
    if (check.lastRecord() > lastPageRecord) {
      text += "records after " + std::to_string(lastPageRecord) + ": " +
              std::to_string(check.lastRecord() - lastPageRecord) + ", never shown\n";
    }
    return text;
  }
  // The first record not wholly there, be it short or absent: 200 bytes hold 2 whole records, so
  // it is 3. It is raised to the page view's first record when the book ends before that.
  const std::int64_t firstIncomplete =
      std::max(static_cast<std::int64_t>(check.wholeRecords) + 1, firstPageRecord);
  return what + "missing from record " + std::to_string(firstIncomplete) +
         " on (there the reader shows NUL bytes)\n";
}

}  // namespace

std::string describeCheck(const BookCheck& check) {
  std::string text = "size: " + std::to_string(check.size) + " bytes\n";
  text += "recordCount: " + shortestText(check.recordCount) + "\n";
  text += recordsText(check);
  text += pageRecordsText(check);
  text += placesText("bytes that act on the screen", check.actingByteCount, check.actingBytes);
  text += placesText("NUL bytes", check.nulByteCount, check.nulBytes);
  text += check.readsAsIntended() ? "verdict: reads as intended\n"
                                  : "verdict: does not read as intended\n";
  return text;
}

}  // namespace zorabel
