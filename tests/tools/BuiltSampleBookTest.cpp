/*
 * Holds the sample book that the build leaves in the sample directory under ZORABEL_BUILD_DIR
 * against the built-in contents table. It reads the record at each entry's start line and compares
 * it with the entry's title, then runs the book check over all the bytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "book/BookCheck.h"
#include "book/BookFile.h"
#include "data/ContentsTable.h"
#include "data/Contents.h"
#include "harness/TempDirectory.h"

namespace zorabel {
namespace {

TEST(BuiltSampleBook, HoldsTheBuiltInTitlesAtTheirStartLinesAndNoActingBytes) {
  const char* buildDir = std::getenv("ZORABEL_BUILD_DIR");
  ASSERT_NE(buildDir, nullptr);
  const std::string directory = std::string(buildDir) + "/sample";
  const std::string book = testing::readFile(directory + "/tomarind.rnd");
  // A book of another size stops the test here, before any record is read by number.
  ASSERT_EQ(book.size(), 10301 * recordSize);

  const ContentsTable table = parseContentsItems(builtInContentsItems());
  BookFile file;
  file.openBookFile(directory);
  EXPECT_EQ(file.recordCount(), 10301.0f);
  for (int number = 1; number <= contentsEntries; ++number) {
    const ContentsEntry& entry = table.entry(number);
    file.readRecord(entry.startLine);
    EXPECT_EQ(file.recordBuffer(), entry.title) << "entry " << number;
  }
  const BookCheck check = checkBook(book);
  EXPECT_EQ(check.actingByteCount, 0u);
  EXPECT_EQ(check.nulByteCount, 0u);
  EXPECT_TRUE(check.readsAsIntended()) << describeCheck(check);
}

}  // namespace
}  // namespace zorabel
