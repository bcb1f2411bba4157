/*
 * Checks the path from book bytes to readable text, one record at a time and then for whole books
 * and ranges. The last two tests join unpacking with packText in both orders. Such a round trip
 * holds only for content that neither side alters, so their inputs keep clear of it.
 */
#include "book/BookUnpack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "book/ActingBytes.h"
#include "book/BookFile.h"
#include "book/TextChanges.h"
#include "book/TextPacker.h"
#include "tests/book/TestRecords.h"

namespace zorabel {

namespace {

using testing::rec;

TEST(BookUnpack, RecordTextShowsGlyphsAndDropsTrailingBlanks) {
  struct Case {
    std::string record;
    std::string text;
  };
  // A NUL reads as a blank: 75 of them at the end vanish, while one between A and B stays as a
  // space.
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

TEST(BookUnpack, UnpackNumbersLinesAndKeepsToTheRange) {
  // The last record has only 5 of its 80 bytes and must still become a line.
  const std::string book = rec("first") + rec("") + "short";
  EXPECT_EQ(unpackBook(book), "first\n\nshort\n");
  EXPECT_EQ(unpackBook(book, {}, LineNumbers::on), "    1: first\n    2:\n    3: short\n");
  // Both ends of the range are included, and lines keep their numbers from the whole book.
  EXPECT_EQ(unpackBook(book, {2, 3}, LineNumbers::on), "    2:\n    3: short\n");
  EXPECT_EQ(unpackBook(book, {4, 10}), "");
  EXPECT_EQ(unpackLine(10301, rec("end"), LineNumbers::on), "10301: end\n");
  EXPECT_EQ(unpackBook(""), "");
}

TEST(BookUnpack, PackThenUnpackGivesTheTextBack) {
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

TEST(BookUnpack, UnpackThenPackGivesTheBookBack) {
  // Records of every byte that shows as a glyph, none ending in blanks the text would drop.
  std::string book;
  std::uint32_t seed = 12345;
  for (int n = 0; n < 200; ++n) {
    for (std::size_t i = 0; i < recordSize; ++i) {
      std::uint8_t byte;
      // A NUL would come back as a blank and an acting byte as a substitute, so both are drawn
      // again.
      do {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
      } while (byte == 0 || isActingByte(byte) || (i == recordSize - 1 && byte == ' '));
      book += static_cast<char>(byte);
    }
  }
  book += rec("");
  const PackResult packed = packText(unpackBook(book));
  // The message is built only when the check fails, so front() is never called on an empty list.
  EXPECT_TRUE(packed.changes.empty()) << describeChange(packed.changes.front());
  EXPECT_EQ(packed.records, book);
}

}  // namespace
}  // namespace zorabel
