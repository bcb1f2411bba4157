/*
 * Checks a generator that turns a table of section titles and start lines into a book of
 * fixed-size records held in one string. Most tests share one table, look records up by number and
 * compare them with the table or with the blank-line rules around a section. SampleBookReader is
 * then held to the same bytes as sampleBookRecords, whatever the offset and length of a read. A
 * table that cannot be laid out must throw, from the reader's constructor as well as from
 * sampleBookText.
 */
#include "tools/SampleBook.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "book/BookCheck.h"
#include "book/BookFile.h"

namespace zorabel {
namespace {

std::string rec(const std::string& text) {
  // The text must fit one record: a longer one would wrap the unsigned subtraction and make
  // std::string throw.
  return text + std::string(recordSize - text.size(), ' ');
}

std::string record(const std::string& book, std::int32_t n) {
  // Records count from 1, so record 213 starts at byte 212 * 80 = 16960.
  return book.substr(static_cast<std::size_t>(n - 1) * recordSize, recordSize);
}

// A table shaped like the built-in one: 125 rising start lines from 214 to 9990, two of
// them one record apart, chapter and section rows.
std::vector<SampleSection> tableLikeTheBuiltIn() {
  std::vector<SampleSection> sections;
  for (int i = 0; i < 125; ++i) {
    // Multiplying before dividing keeps the spacing even: i = 1 gives 214 + 9776 / 124 = 292, i =
    // 2 gives 371 and i = 124 exactly 9990.
    const auto line = static_cast<std::int32_t>(214 + (i * (9990 - 214)) / 124);
    const std::string title = i % 8 == 0
                                  ? std::to_string(i / 8 + 1) + "  CHAPTER " + std::to_string(i)
                                  : "     1." + std::to_string(i) + "  Section, with a comma";
    sections.push_back({rec(title), line});
  }
  // Moves section 6 from 687 to 609, right after section 5 at 608, so that section 5 has no room
  // for a body. Section 7 at 765 keeps the table rising.
  sections[6].startLine = sections[5].startLine + 1;
  return sections;
}

TEST(SampleBook, HoldsEveryTitleAtItsStartLineAndReadsAsIntended) {
  const auto sections = tableLikeTheBuiltIn();
  const std::string book = sampleBookRecords(sections);
  ASSERT_EQ(book.size(), 10301 * recordSize);
  for (const SampleSection& section : sections) {
    EXPECT_EQ(record(book, section.startLine), section.title) << "line " << section.startLine;
  }
  const BookCheck check = checkBook(book);
  EXPECT_TRUE(check.readsAsIntended()) << describeCheck(check);
}

TEST(SampleBook, ShowsTheTitlePageAndCodePageGlyphs) {
  const std::string book = sampleBookRecords(tableLikeTheBuiltIn());
  const std::string titlePage = book.substr(0, 20 * recordSize);
  EXPECT_NE(titlePage.find("ZORABEL"), std::string::npos);
  EXPECT_NE(titlePage.find("browser by Pollimar"), std::string::npos);
  for (const char glyph : {'\xC9', '\xCD', '\xBB', '\xBA', '\xC8', '\xBC'}) {  // ╔ ═ ╗ ║ ╚ ╝
    // The mask keeps a signed char from printing as a negative number: \xC9 shows as 201, not -55.
    EXPECT_NE(titlePage.find(glyph), std::string::npos) << static_cast<int>(glyph & 0xFF);
  }
  // Starts at record 213, so the title page cannot supply any of these glyphs.
  const std::string pages = book.substr(212 * recordSize);
  for (const char glyph :
       {'\x82', '\x81', '\xA4', '\x87', '\xDA', '\xC4', '\xB3'}) {  // é ü ñ ç ┌ ─ │
    EXPECT_NE(pages.find(glyph), std::string::npos) << static_cast<int>(glyph & 0xFF);
  }
}

TEST(SampleBook, IsProseBetweenTheTitlesAndTheSameEveryTime) {
  const auto sections = tableLikeTheBuiltIn();
  const std::string book = sampleBookRecords(sections);
  EXPECT_EQ(sampleBookRecords(sections), book);
  int written = 0;
  for (std::int32_t n = 213; n <= 10301; ++n) {
    written += record(book, n) != rec("");
  }
  EXPECT_GT(written, 7000) << "most records between the titles hold text";
  // Each section body starts with a blank line and ends with one before the next title.
  EXPECT_EQ(record(book, sections[1].startLine + 1), rec(""));
  EXPECT_EQ(record(book, sections[2].startLine - 1), rec(""));
  const std::string prose = record(book, sections[1].startLine + 2);
  EXPECT_NE(prose.find(' '), std::string::npos);
  EXPECT_NE(prose.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
}

// Read a part at a time, in any order and across the parts' edges, the book is the same.
TEST(SampleBookReader, ReadsTheRecordsSampleBookRecordsMakes) {
  struct Case {
    const char* what;
    std::vector<SampleSection> sections;
  };
  const Case cases[] = {
      {"like the built-in table", tableLikeTheBuiltIn()},
      {"a section on the first page", {{rec("first"), 213}, {rec("second"), 5000}}},
      {"no sections", {}},
  };
  for (const Case& c : cases) {
    const std::string book = sampleBookRecords(c.sections);
    SampleBookReader reader(c.sections);
    ASSERT_EQ(SampleBookReader::size, book.size()) << c.what;
    // A page from the end backwards, then the whole book in pieces that straddle records.
    for (std::uint64_t offset = book.size() - 1600;; offset -= 1600) {
      EXPECT_EQ(reader.read(offset, 1600), book.substr(offset, 1600)) << c.what << " at " << offset;
      // Offsets run from 822480 down to 80. They are unsigned, so the loop has to stop before a
      // subtraction would wrap below zero.
      if (offset < 1600)
        break;
    }
    // 4093 bytes are 51 records and 13 bytes, so each piece starts 13 bytes further into a record
    // than the one before.
    std::string whole;
    while (whole.size() < book.size())
      whole += reader.read(whole.size(), 4093);
    EXPECT_EQ(whole, book) << c.what;
    EXPECT_EQ(reader.read(book.size() - 10, 80), book.substr(book.size() - 10)) << c.what;
    EXPECT_EQ(reader.read(book.size(), 80), "") << c.what;
  }
}

TEST(SampleBookReader, RefusesATableItCannotLayOut) {
  EXPECT_THROW(SampleBookReader({{"a", 300}, {"b", 299}}), std::invalid_argument);
}

TEST(SampleBook, RefusesATableItCannotLayOut) {
  struct Case {
    const char* what;
    std::vector<SampleSection> sections;
  };
  // Several rows miss by one: 212 lies just before the first page, 10302 just after the last of
  // 10301 records, and 81 characters are one more than a record holds.
  const Case cases[] = {
      {"falling", {{"a", 300}, {"b", 299}}},
      {"repeated", {{"a", 300}, {"b", 300}}},
      {"before the first page", {{"a", 212}}},
      {"after the last page", {{"a", 10302}}},
      {"title too long", {{std::string(81, 'x'), 300}}},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(sampleBookText(c.sections), std::invalid_argument) << c.what;
  }
}

}  // namespace
}  // namespace zorabel
