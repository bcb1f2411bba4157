#include "book/TextPacker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "book/BookFile.h"

namespace zorabel {

void PrintTo(const PackChange& c, std::ostream* out) {
  *out << "{line " << c.line << ", column " << c.column << ", kind " << static_cast<int>(c.kind)
       << ", U+" << std::hex << static_cast<unsigned>(c.character) << " -> " << std::dec
       << static_cast<int>(c.replacement) << "}";
}

void PrintTo(const BytePlace& p, std::ostream* out) {
  *out << "{record " << p.record << ", column " << p.column << ", byte " << static_cast<int>(p.byte)
       << "}";
}

namespace {

using K = PackChangeKind;

struct CollectedPack : PackSink {
  void records(std::string_view bytes) override { book += bytes; }
  void change(const PackChange& change) override { changes.push_back(change); }
  std::string book;
  std::vector<PackChange> changes;
};

// A record: `text` (code page 437 bytes) filled with blanks to 80 bytes.
std::string rec(const std::string& text) {
  return text + std::string(recordSize - text.size(), ' ');
}

std::string records(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& text : texts)
    out += rec(text);
  return out;
}

TEST(BookText, ActingBytesAreExactlyTheScreenControls) {
  const std::vector<int> acting = {7, 9, 10, 11, 12, 13, 28, 29, 30, 31};
  for (int byte = 0; byte < 256; ++byte) {
    const bool expected = std::find(acting.begin(), acting.end(), byte) != acting.end();
    EXPECT_EQ(isActingByte(static_cast<std::uint8_t>(byte)), expected) << "byte " << byte;
  }
}

TEST(BookText, RecordTextShowsGlyphsAndDropsTrailingBlanks) {
  struct Case {
    std::string record;
    std::string text;
  };
  const Case cases[] = {
      {"HELLO" + std::string(75, '\0'), "HELLO"},
      {rec("  indented"), "  indented"},
      {std::string("A\0B", 3), "A B"},
      {"caf\x82 \xC9\xCD\xBB \x01", "caf\u00E9 \u2554\u2550\u2557 \u263A"},
      {"x\xFF", "x\u00A0"},  // a no-break space is a glyph, not a blank
      {"", ""},
      {std::string(recordSize, '\0'), ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(recordText(c.record), c.text) << c.text;
}

TEST(BookText, UnpackNumbersLinesAndKeepsToTheRange) {
  const std::string book = rec("first") + rec("") + "short";
  EXPECT_EQ(unpackBook(book), "first\n\nshort\n");
  EXPECT_EQ(unpackBook(book, {}, LineNumbers::on), "    1: first\n    2:\n    3: short\n");
  EXPECT_EQ(unpackBook(book, {2, 3}, LineNumbers::on), "    2:\n    3: short\n");
  EXPECT_EQ(unpackBook(book, {4, 10}), "");
  EXPECT_EQ(unpackLine(10301, rec("end"), LineNumbers::on), "10301: end\n");
  EXPECT_EQ(unpackBook(""), "");
}

TEST(BookText, PackThenUnpackGivesTheTextBack) {
  const std::string text =
      "ZORABEL\n"
      "\n"
      "     1.1  Ready, set...\n"
      "Caf\u00E9 se\u00F1or M\u00FCller \u2554\u2550\u2550\u2557 \u2502 \u2591\u2592\u2593 "
      "\u00BD \u03B1\u00DF\n" +
      std::string(80, 'x') + "\n" + "last line, no line end";
  const PackResult packed = packText(text);
  EXPECT_TRUE(packed.changes.empty());
  EXPECT_EQ(packed.textRecords, 6);
  EXPECT_EQ(packed.records.size(), 6 * recordSize);
  EXPECT_EQ(unpackBook(packed.records), text + "\n");
}

TEST(BookText, UnpackThenPackGivesTheBookBack) {
  // Records of every byte that shows as a glyph, none ending in blanks the text would drop.
  std::string book;
  std::uint32_t seed = 12345;
  for (int n = 0; n < 200; ++n) {
    for (std::size_t i = 0; i < recordSize; ++i) {
      std::uint8_t byte;
      do {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
      } while (byte == 0 || isActingByte(byte) || (i == recordSize - 1 && byte == ' '));
      book += static_cast<char>(byte);
    }
  }
  book += rec("");
  const PackResult packed = packText(unpackBook(book));
  EXPECT_TRUE(packed.changes.empty()) << describeChange(packed.changes.front());
  EXPECT_EQ(packed.records, book);
}

TEST(BookText, PackMakesTheseChanges) {
  struct Case {
    const char* what;
    std::string text;
    PackOptions options;
    std::string expected;  // the records
    std::vector<PackChange> changes;
  };
  const PackOptions cp437{TextEncoding::cp437, LongLines::wrap, 0};
  const PackOptions cut{TextEncoding::utf8, LongLines::cut, 0};
  const std::string a75(75, 'a');
  const std::string x90(90, 'x');
  const Case cases[] = {
      {"tab", "a\tb", {}, rec("a       b"), {{1, 2, K::tabExpanded, U'\t', ' '}}},
      {"tab at a stop",
       "abcdefgh\tx",
       {},
       rec("abcdefgh        x"),
       {{1, 9, K::tabExpanded, U'\t', ' '}}},
      {"two tabs",
       "\t\tx",
       {},
       rec(std::string(16, ' ') + "x"),
       {{1, 1, K::tabExpanded, U'\t', ' '}, {1, 2, K::tabExpanded, U'\t', ' '}}},
      {"not in code page",
       "snow \u2603!",
       {},
       rec("snow ?!"),
       {{1, 6, K::notInCodePage, U'\u2603', '?'}}},
      {"control", "bell\x07.", {}, rec("bell?."), {{1, 5, K::controlCharacter, 7, '?'}}},
      {"non-acting control", "x\x01", {}, rec("x?"), {{1, 2, K::controlCharacter, 1, '?'}}},
      {"bullet", "\u2022 item", {}, rec("\xF9 item"), {{1, 1, K::actingGlyph, U'\u2022', 249}}},
      {"note glyph", "la \u266A", {}, rec("la ?"), {{1, 4, K::actingGlyph, U'\u266A', '?'}}},
      {"byte order mark",
       "\xEF\xBB\xBFhi",
       {},
       rec("hi"),
       {{1, 1, K::byteOrderMarkDropped, U'\uFEFF', 0}}},
      {"wrap at a blank",
       a75 + " bbbbbbbbbb",
       {},
       rec(a75) + rec("bbbbbbbbbb"),
       {{1, 77, K::lineWrapped, 0, 0}}},
      {"wrap drops the blanks",
       std::string(78, 'a') + "   bb",
       {},
       rec(std::string(78, 'a')) + rec("bb"),
       {{1, 82, K::lineWrapped, 0, 0}}},
      {"wrap a long word",
       x90,
       {},
       rec(std::string(80, 'x')) + rec(std::string(10, 'x')),
       {{1, 81, K::lineWrapped, 0, 0}}},
      {"wrap twice",
       std::string(170, 'y'),
       {},
       rec(std::string(80, 'y')) + rec(std::string(80, 'y')) + rec("yyyyyyyyyy"),
       {{1, 81, K::lineWrapped, 0, 0}, {1, 161, K::lineWrapped, 0, 0}}},
      {"cut", x90 + "\nz", cut, rec(std::string(80, 'x')) + rec("z"), {{1, 81, K::lineCut, 0, 0}}},
      {"blanks past 80 are no change",
       std::string(80, 'x') + "     ",
       {},
       rec(std::string(80, 'x')),
       {}},
      {"CRLF line ends", "a\r\nb\r\n", {}, records({"a", "b"}), {}},
      {"lone CR", "a\rb", {}, rec("a?b"), {{1, 2, K::controlCharacter, 13, '?'}}},
      {"code page 437 text", "caf\x82 \xC9\xCD\xBB", cp437, rec("caf\x82 \xC9\xCD\xBB"), {}},
      {"code page 437 control",
       std::string("a\x0B"
                   "b\0",
                   4),
       cp437,
       rec("a?b?"),
       {{1, 2, K::controlCharacter, 11, '?'}, {1, 4, K::controlCharacter, 0, '?'}}},
      {"code page 437 tab",
       "\x82\tz",
       cp437,
       rec("\x82       z"),
       {{1, 2, K::tabExpanded, 9, ' '}}},
      {"columns count characters",
       "\u00E9\u00E9\u2603",
       {},
       rec("\x82\x82?"),
       {{1, 3, K::notInCodePage, U'\u2603', '?'}}},
      {"blanks across the record's end, then a word",
       std::string(70, 'a') + std::string(20, ' ') + "b",
       {},
       rec(std::string(70, 'a')) + rec("b"),
       {{1, 91, K::lineWrapped, 0, 0}}},
      {"a line of blanks longer than a record, then a word",
       std::string(200, ' ') + "b",
       {},
       rec("") + rec("b"),
       {{1, 201, K::lineWrapped, 0, 0}}},
      {"cut among blanks",
       std::string(78, 'a') + "     b",
       cut,
       rec(std::string(78, 'a')),
       {{1, 81, K::lineCut, 0, 0}}},
      {"nothing past a cut is told",
       x90 + "\t\u2603",
       cut,
       rec(std::string(80, 'x')),
       {{1, 81, K::lineCut, 0, 0}}},
      {"tab stops count from the start of the line, not of the wrapped record",
       std::string(85, 'x') + "\tz",
       {},
       rec(std::string(80, 'x')) + rec("xxxxx   z"),
       {{1, 81, K::lineWrapped, 0, 0}, {1, 86, K::tabExpanded, U'\t', ' '}}},
      {"a byte order mark only at the start",
       "\xEF\xBB\xBF\xEF\xBB\xBF"
       "a",
       {},
       rec("?a"),
       {{1, 1, K::byteOrderMarkDropped, U'\uFEFF', 0}, {1, 1, K::notInCodePage, U'\uFEFF', '?'}}},
      {"a carriage return before the end", "a\r", {}, rec("a"), {}},
      {"line numbers",
       "ok\nok\n\x07",
       {},
       records({"ok", "ok", "?"}),
       {{3, 1, K::controlCharacter, 7, '?'}}},
  };
  for (const Case& c : cases) {
    const PackResult packed = packText(c.text, c.options);
    EXPECT_EQ(packed.records, c.expected) << c.what;
    EXPECT_THAT(packed.changes, ::testing::ElementsAreArray(c.changes)) << c.what;
  }
}

TEST(BookText, PackCountsLinesAndPadsWithBlankRecords) {
  struct Case {
    std::string text;
    std::int64_t padTo;
    std::int64_t firstRecord;
    TextPacker::Counts counts;
  };
  const Case cases[] = {
      {"", 0, 1, {0, 0, 0}},
      {"\n", 0, 1, {0, 1, 0}},
      {"a\nb", 0, 1, {0, 2, 0}},
      {"a\nb\n", 0, 1, {0, 2, 0}},
      {"a\n\n", 0, 1, {0, 2, 0}},
      {"a", 3, 1, {0, 1, 2}},
      {"a\nb\nc", 2, 1, {0, 3, 0}},
      {"", 10301, 1, {0, 0, 10301}},
      {"a", 0, 3, {2, 1, 0}},
      {"a\nb", 5, 3, {2, 2, 1}},
      {"a\nb", 3, 3, {2, 2, 0}},
      {"", 0, 213, {212, 0, 0}},
      {"\xEF\xBB\xBF", 0, 1, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    CollectedPack packed;
    TextPacker packer({TextEncoding::utf8, LongLines::wrap, c.padTo, c.firstRecord}, packed);
    packer.add(c.text);
    packer.finish();
    const TextPacker::Counts counts = packer.counts();
    EXPECT_EQ(counts.blankBefore, c.counts.blankBefore) << c.text << " at " << c.firstRecord;
    EXPECT_EQ(counts.fromText, c.counts.fromText) << c.text << " at " << c.firstRecord;
    EXPECT_EQ(counts.blankAfter, c.counts.blankAfter) << c.text << " at " << c.firstRecord;
    ASSERT_EQ(packed.book.size(), static_cast<std::size_t>(counts.total()) * recordSize);
    // Only the records from the text may hold anything but blanks.
    const auto before = static_cast<std::size_t>(counts.blankBefore) * recordSize;
    const auto after = static_cast<std::size_t>(counts.blankBefore + counts.fromText) * recordSize;
    EXPECT_EQ(packed.book.substr(0, before).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(packed.book.find_first_not_of(' ', after), std::string::npos) << c.text;
  }
}

TEST(BookText, PackInPiecesOfAnySizeMatchesPackWhole) {
  // Every piece size splits the UTF-8 characters, the CR LF pairs and the byte order mark
  // somewhere.
  const std::string text =
      "\xEF\xBB\xBF"
      "Caf\u00E9\tau lait\r\n\u2554\u2550\u2557 \u2603\r" +
      std::string(70, 'w') + "   \u00E9l\u00E8ve  " + std::string(120, ' ') +
      "end\r\n\x07\u2022\n\n  last\r";
  for (const LongLines longLines : {LongLines::wrap, LongLines::cut}) {
    const PackResult whole = packText(text, {TextEncoding::utf8, longLines, 0, 1});
    for (std::size_t pieceSize = 1; pieceSize <= 13; ++pieceSize) {
      CollectedPack pieces;
      TextPacker packer({TextEncoding::utf8, longLines, 0, 1}, pieces);
      for (std::size_t i = 0; i < text.size(); i += pieceSize)
        packer.add(std::string_view(text).substr(i, pieceSize));
      packer.finish();
      EXPECT_EQ(pieces.book, whole.records) << "pieces of " << pieceSize;
      EXPECT_EQ(pieces.changes, whole.changes) << "pieces of " << pieceSize;
    }
  }
}

TEST(BookText, PackHandsRecordsOnAsItGoes) {
  CollectedPack packed;
  TextPacker packer({}, packed);
  const std::string lines(100000, '\n');
  packer.add(lines);
  packer.add(std::string(1000000, 'x'));  // one long line
  const std::size_t total = (lines.size() + 1000000 / recordSize) * recordSize;
  EXPECT_GE(packed.book.size() + 128 * 1024, total) << "holds back at most a short run";
  packer.finish();
  EXPECT_EQ(packed.book.size(), total);
}

TEST(BookText, TextThatIsNotUtf8IsRefusedWithItsPlace) {
  struct Case {
    std::string text;
    std::size_t line;
    std::size_t column;
  };
  const Case cases[] = {
      {"ok\n\xC3", 2, 1},             // cut short
      {"ab\xC0\x80", 1, 3},           // overlong
      {"\xED\xA0\x80", 1, 1},         // surrogate
      {"x\n\xF4\x90\x80\x80", 2, 1},  // beyond U+10FFFF
      {"\u00E9\xFF", 1, 2},           // no lead byte
      {"a\xE2\x82z", 1, 2},           // a continuation byte missing
  };
  for (const Case& c : cases) {
    try {
      packText(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const TextError& error) {
      EXPECT_EQ(error.line(), c.line) << c.text;
      EXPECT_EQ(error.column(), c.column) << c.text;
      EXPECT_THAT(error.what(), ::testing::HasSubstr("not valid UTF-8"));
    }
  }
  // The same bytes as code page 437 are characters like any other.
  EXPECT_NO_THROW(packText("\xC3\xFF", {TextEncoding::cp437, LongLines::wrap, 0}));
}

TEST(BookText, ChangesAreDescribedForPeople) {
  EXPECT_EQ(describeChange({3, 5, K::tabExpanded, U'\t', ' '}),
            "line 3, column 5: tab expanded to blanks");
  EXPECT_EQ(describeChange({1, 6, K::notInCodePage, U'\u2603', '?'}),
            "line 1, column 6: \u2603 (U+2603) is not in code page 437, written as ?");
  EXPECT_EQ(describeChange({2, 1, K::actingGlyph, U'\u2022', 249}),
            "line 2, column 1: \u2022 (U+2022) would act on the screen, written as \u2219");
  // A character that a terminal would obey is named, not shown.
  EXPECT_EQ(describeChange({1, 2, K::notInCodePage, U'\u009B', '?'}),
            "line 1, column 2: U+009B is not in code page 437, written as ?");
  EXPECT_EQ(describeChange({1, 3, K::notInCodePage, U'\u202E', '?'}),
            "line 1, column 3: U+202E is not in code page 437, written as ?");
  EXPECT_EQ(summarizeChanges(std::vector<PackChange>{}), "no changes");
  EXPECT_EQ(summarizeChanges(std::vector<PackChange>{{1, 1, K::tabExpanded, 9, 32},
                                                     {1, 81, K::lineWrapped, 0, 0},
                                                     {2, 2, K::tabExpanded, 9, 32}}),
            "3 changes: 2 tabs expanded, 1 line wrapped");
}

TEST(BookText, CheckOfAnEmptyBook) {
  const BookCheck check = checkBook("");
  EXPECT_EQ(check.size, 0u);
  EXPECT_EQ(check.recordCount, 0.0f);
  EXPECT_EQ(check.lastRecord(), 0);
  EXPECT_FALSE(check.pageRecordsPresent());
  EXPECT_FALSE(check.readsAsIntended());
}

TEST(BookText, CheckOfAn85ByteBookNamesItsShortRecord) {
  const BookCheck check = checkBook(std::string(85, 'x'));
  EXPECT_EQ(check.recordCount, 1.0625f);
  EXPECT_EQ(check.wholeRecords, 1u);
  EXPECT_EQ(check.shortRecordBytes, 5u);
  EXPECT_FALSE(check.readsAsIntended());
  EXPECT_EQ(describeCheck(check),
            "size: 85 bytes\n"
            "recordCount: 1.0625\n"
            "records: 1 whole, and a short last record 2 of 5 bytes (it reads with 75 NUL bytes "
            "after them)\n"
            "records 213 to 10301 (those the page view shows; its first page begins at record "
            "213): missing from record 213 on (there the reader shows NUL bytes)\n"
            "bytes that act on the screen: none\n"
            "NUL bytes: none\n"
            "warning: records 1 to 2 hold text that the reader never shows: its first page begins "
            "at record 213 (rndtool pack --at 213 puts a text's first line there)\n"
            "verdict: does not read as intended\n");
}

TEST(BookText, CheckFindsActingBytesAndNulsByRecordAndColumn) {
  std::string book = std::string(lastPageRecord * recordSize, 'w');
  book[recordSize + 4] = '\t';     // record 2, column 5
  book[recordSize + 19] = '\n';    // record 2, column 20
  book[2 * recordSize] = '\0';     // record 3, column 1
  book[book.size() - 1] = '\x1F';  // record 10301, column 80
  const BookCheck check = checkBook(book);
  EXPECT_TRUE(check.pageRecordsPresent());
  EXPECT_EQ(check.actingByteCount, 3u);
  EXPECT_THAT(check.actingBytes, ::testing::ElementsAre(BytePlace{2, 5, 9}, BytePlace{2, 20, 10},
                                                        BytePlace{10301, 80, 31}));
  EXPECT_THAT(check.nulBytes, ::testing::ElementsAre(BytePlace{3, 1, 0}));
  EXPECT_FALSE(check.readsAsIntended());
  const std::string text = describeCheck(check);
  EXPECT_THAT(text, ::testing::HasSubstr("bytes that act on the screen: 3\n"
                                         "  record 2, column 5: byte 9 (tab)\n"
                                         "  record 2, column 20: byte 10 (line feed)\n"
                                         "  record 10301, column 80: byte 31 (cursor down)\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("NUL bytes: 1\n  record 3, column 1: byte 0\n"));
}

TEST(BookText, CheckOfAWholeBookReadsAsIntended) {
  const std::string book = std::string((firstPageRecord - 1) * recordSize, ' ') +
                           records(std::vector<std::string>(lastPageRecord - 212, "text"));
  const BookCheck check = checkBook(book);
  EXPECT_EQ(check.recordCount, 10301.0f);
  EXPECT_TRUE(check.readsAsIntended());
  EXPECT_THAT(describeCheck(check), ::testing::HasSubstr("all present\n"));
  EXPECT_THAT(describeCheck(check), ::testing::EndsWith("verdict: reads as intended\n"));
  EXPECT_THAT(describeCheck(checkBook(book + rec(""))),
              ::testing::HasSubstr("records after 10301: 1, never shown\n"));
  EXPECT_FALSE(checkBook(book.substr(0, book.size() - 1)).readsAsIntended());
}

TEST(BookText, CheckInPiecesMatchesCheckWholeAndKeepsTheFirstPlaces) {
  std::string book(3000, 'a');
  for (std::size_t i = 0; i < book.size(); i += 97)
    book[i] = '\r';
  BookChecker pieces(5);
  for (std::size_t i = 0; i < book.size(); i += 7)
    pieces.add(std::string_view(book).substr(i, 7));
  const BookCheck whole = checkBook(book, 5);
  const BookCheck pieced = pieces.result();
  EXPECT_EQ(pieced.size, whole.size);
  EXPECT_EQ(pieced.actingByteCount, 31u);
  EXPECT_EQ(pieced.actingBytes, whole.actingBytes);
  EXPECT_EQ(pieced.actingBytes.size(), 5u);
  EXPECT_THAT(describeCheck(pieced), ::testing::HasSubstr("  ... and 26 more\n"));
}

}  // namespace
}  // namespace zorabel
