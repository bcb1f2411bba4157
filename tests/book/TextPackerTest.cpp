/*
 * Checks how text becomes 80-byte records and which changes are reported on the way. Most tests go
 * through packText, which takes the whole text at once; the others drive a TextPacker by hand,
 * with add() for each piece, finish() once at the end, and a CollectedPack gathering what it hands
 * out. The tests also fix the counts of blank and text records, that the result does not depend on
 * how the text is split, that records are passed on early, and where bad UTF-8 is reported.
 */
#include "book/TextPacker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "book/BookFile.h"
#include "tests/book/TestRecords.h"

namespace zorabel {

// GoogleTest finds this through the namespace of PackChange, so it has to stay outside the unnamed
// namespace below. The casts make the kind, the character and the replacement byte print as
// numbers, and std::dec undoes std::hex before the last one.
void PrintTo(const PackChange& c, std::ostream* out) {
  *out << "{line " << c.line << ", column " << c.column << ", kind " << static_cast<int>(c.kind)
       << ", U+" << std::hex << static_cast<unsigned>(c.character) << " -> " << std::dec
       << static_cast<int>(c.replacement) << "}";
}

namespace {

using K = PackChangeKind;

// Joins everything the packer hands out. The packer may call records() many times for one text, so
// the bytes are appended, and the changes keep the order in which they came.
struct CollectedPack : PackSink {
  void records(std::string_view bytes) override { book += bytes; }
  void change(const PackChange& change) override { changes.push_back(change); }
  std::string book;
  std::vector<PackChange> changes;
};

using testing::rec;
using testing::records;

TEST(TextPacker, PackMakesTheseChanges) {
  struct Case {
    const char* what;
    std::string text;
    PackOptions options;
    std::string expected;  // the records
    std::vector<PackChange> changes;
  };
  // The last value is padTo; 0 asks for no blank records at the end. Cases that give {} instead
  // are read as UTF-8 and wrapped.
  const PackOptions cp437{TextEncoding::cp437, LongLines::wrap, 0};
  const PackOptions cut{TextEncoding::utf8, LongLines::cut, 0};
  // A blank after these 75 is in column 76, so a ten-letter word starts in column 77 and would end
  // in column 86. It moves whole to the next record, and the change is reported at column 77,
  // where the new record's text begins.
  const std::string a75(75, 'a');
  // With no blank to break at, the line splits after 80 characters: records of 80 and 10 when
  // wrapped, the first 80 alone when cut. Both are reported at column 81.
  const std::string x90(90, 'x');
  // Columns are counted in characters of the source line, from 1. A tab fills up to the next
  // multiple of 8: after one letter it gives 7 blanks, after eight letters a full 8. Blanks at a
  // wrap are dropped without a change of their own, so 78 letters and 3 blanks put the break at
  // column 82. A byte order mark that is dropped takes up no column, which is why a second one is
  // also reported at column 1.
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
    // The matcher compares number and order as well, so an empty list demands that no change is
    // reported.
    EXPECT_THAT(packed.changes, ::testing::ElementsAreArray(c.changes)) << c.what;
  }
}

TEST(TextPacker, PackCountsLinesAndPadsWithBlankRecords) {
  struct Case {
    std::string text;
    std::int64_t padTo;
    std::int64_t firstRecord;
    TextPacker::Counts counts;
  };
  // padTo is the length of the whole book, with the blank records before the text included:
  // starting at record 3 and padding to 5, two lines give 2 + 2 + 1. A padTo smaller than the text
  // cuts nothing. A line end closes a line and does not open another, so \"a\\nb\" and
  // \"a\\nb\\n\" both count 2.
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
    // The last line may have no line end and the padding depends on the total, so the counts are
    // read after this call.
    packer.finish();
    const TextPacker::Counts counts = packer.counts();
    EXPECT_EQ(counts.blankBefore, c.counts.blankBefore) << c.text << " at " << c.firstRecord;
    EXPECT_EQ(counts.fromText, c.counts.fromText) << c.text << " at " << c.firstRecord;
    EXPECT_EQ(counts.blankAfter, c.counts.blankAfter) << c.text << " at " << c.firstRecord;
    // Must stop the test on a wrong size: a search that starts past the end finds nothing, so the
    // blank check below would pass on a book that is too short.
    ASSERT_EQ(packed.book.size(), static_cast<std::size_t>(counts.total()) * recordSize);
    // Only the records from the text may hold anything but blanks.
    const auto before = static_cast<std::size_t>(counts.blankBefore) * recordSize;
    const auto after = static_cast<std::size_t>(counts.blankBefore + counts.fromText) * recordSize;
    EXPECT_EQ(packed.book.substr(0, before).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(packed.book.find_first_not_of(' ', after), std::string::npos) << c.text;
  }
}

TEST(TextPacker, PackInPiecesOfAnySizeMatchesPackWhole) {
  // Every piece size splits the UTF-8 characters, the CR LF pairs and the byte order mark
  // somewhere.
  const std::string text =
      "\xEF\xBB\xBF"
      "Caf\u00E9\tau lait\r\n\u2554\u2550\u2557 \u2603\r" +
      std::string(70, 'w') + "   \u00E9l\u00E8ve  " + std::string(120, ' ') +
      "end\r\n\x07\u2022\n\n  last\r";
  for (const LongLines longLines : {LongLines::wrap, LongLines::cut}) {
    // The whole text in one call is the reference; the same bytes in pieces must give the same
    // records and the same changes, columns included.
    const PackResult whole = packText(text, {TextEncoding::utf8, longLines, 0, 1});
    for (std::size_t pieceSize = 1; pieceSize <= 13; ++pieceSize) {
      CollectedPack pieces;
      TextPacker packer({TextEncoding::utf8, longLines, 0, 1}, pieces);
      // substr shortens the last piece by itself. The text ends in a carriage return, so the
      // packer still has to settle that byte in finish().
      for (std::size_t i = 0; i < text.size(); i += pieceSize)
        packer.add(std::string_view(text).substr(i, pieceSize));
      packer.finish();
      EXPECT_EQ(pieces.book, whole.records) << "pieces of " << pieceSize;
      EXPECT_EQ(pieces.changes, whole.changes) << "pieces of " << pieceSize;
    }
  }
}

TEST(TextPacker, PackHandsRecordsOnAsItGoes) {
  CollectedPack packed;
  TextPacker packer({}, packed);
  const std::string lines(100000, '\n');
  packer.add(lines);
  packer.add(std::string(1000000, 'x'));  // one long line
  // Each of the 100000 empty lines becomes a blank record, and the long line fills 1000000 / 80 =
  // 12500 records exactly, so the total is 112500 records or 9000000 bytes.
  const std::size_t total = (lines.size() + 1000000 / recordSize) * recordSize;
  // Checked before finish(): at most 131072 bytes may still be held back, even in the middle of a
  // line that has not ended.
  EXPECT_GE(packed.book.size() + 128 * 1024, total) << "holds back at most a short run";
  packer.finish();
  EXPECT_EQ(packed.book.size(), total);
}

TEST(TextPacker, TextThatIsNotUtf8IsRefusedWithItsPlace) {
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

}  // namespace
}  // namespace zorabel
