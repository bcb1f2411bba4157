/*
 * Feeds books built in memory to checkBook and compares both the fields of the BookCheck it
 * returns and the report that describeCheck writes from them. The books go from empty, through one
 * with a short record and one with control bytes at known places, to one that reads as intended.
 * The last test gives the same bytes to a BookChecker piece by piece and expects the result of the
 * single call.
 */
#include "book/BookCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "book/BookFile.h"
#include "book/PageRecords.h"
#include "tests/book/TestRecords.h"

namespace zorabel {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in BytePlace's namespace
// and outside the unnamed one. The cast prints the byte as a number, not as a character.
void PrintTo(const BytePlace& p, std::ostream* out) {
  *out << "{record " << p.record << ", column " << p.column << ", byte " << static_cast<int>(p.byte)
       << "}";
}

namespace {

using testing::rec;
using testing::records;

TEST(BookCheck, CheckOfAnEmptyBook) {
  const BookCheck check = checkBook("");
  EXPECT_EQ(check.size, 0u);
  EXPECT_EQ(check.recordCount, 0.0f);
  EXPECT_EQ(check.lastRecord(), 0);
  EXPECT_FALSE(check.pageRecordsPresent());
  EXPECT_FALSE(check.readsAsIntended());
}

TEST(BookCheck, CheckOfAn85ByteBookNamesItsShortRecord) {
  // 85 bytes are one record of 80 and 5 bytes over: 85 / 80 = 1.0625, which a float holds exactly,
  // so plain equality works. 80 - 5 = 75 NUL bytes fill the short record.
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

TEST(BookCheck, CheckFindsActingBytesAndNulsByRecordAndColumn) {
  // The book ends exactly with the last page record, so no record is missing and only the bytes
  // planted below can spoil the verdict. Record r, column c is at offset (r - 1) * 80 + c - 1;
  // record 2, column 5 is offset 84.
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
  // The NUL byte has a list of its own and does not add to the three acting bytes.
  EXPECT_THAT(check.nulBytes, ::testing::ElementsAre(BytePlace{3, 1, 0}));
  EXPECT_FALSE(check.readsAsIntended());
  const std::string text = describeCheck(check);
  EXPECT_THAT(text, ::testing::HasSubstr("bytes that act on the screen: 3\n"
                                         "  record 2, column 5: byte 9 (tab)\n"
                                         "  record 2, column 20: byte 10 (line feed)\n"
                                         "  record 10301, column 80: byte 31 (cursor down)\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("NUL bytes: 1\n  record 3, column 1: byte 0\n"));
}

TEST(BookCheck, CheckOfAWholeBookReadsAsIntended) {
  // Records 1 to 212 are blank because text there would bring the warning about text that is not
  // shown. 10301 - 212 = 10089 records of text follow.
  const std::string book = std::string((firstPageRecord - 1) * recordSize, ' ') +
                           records(std::vector<std::string>(lastPageRecord - 212, "text"));
  const BookCheck check = checkBook(book);
  EXPECT_EQ(check.recordCount, 10301.0f);
  EXPECT_TRUE(check.readsAsIntended());
  EXPECT_THAT(describeCheck(check), ::testing::HasSubstr("all present\n"));
  EXPECT_THAT(describeCheck(check), ::testing::EndsWith("verdict: reads as intended\n"));
  EXPECT_THAT(describeCheck(checkBook(book + rec(""))),
              ::testing::HasSubstr("records after 10301: 1, never shown\n"));
  // One byte less leaves the last record with 79 bytes, which is enough to lose the verdict.
  EXPECT_FALSE(checkBook(book.substr(0, book.size() - 1)).readsAsIntended());
}

TEST(BookCheck, CheckInPiecesMatchesCheckWholeAndKeepsTheFirstPlaces) {
  std::string book(3000, 'a');
  // Puts a carriage return at offsets 0, 97, and so on up to 2910, which makes 31. With a limit of
  // 5 places kept, the report has 26 more to mention.
  for (std::size_t i = 0; i < book.size(); i += 97)
    book[i] = '\r';
  BookChecker pieces(5);
  // 7 does not divide 80, so pieces run across record boundaries and the checker has to carry its
  // position from one add to the next. The last piece has only 4 bytes.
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
