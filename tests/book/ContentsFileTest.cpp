/*
 * Covers the reading of a contents file from its text and from a directory. The text tests check
 * which files are refused, with the file name and line in the message, and how accepted titles
 * become 80-byte code page 437 strings. The directory tests check that the name is matched in any
 * case, that errors carry the path found, and that only a regular file is opened.
 */
#include "book/ContentsFile.h"

#include <gtest/gtest.h>

#include <string>

#include "harness/TempDirectory.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace zorabel {
namespace {

using testing::TempDirectory;
using testing::writeFile;

// `count` entries, each on two lines: "Entry n" at record 213 + n.
std::string entries(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n)
    text += "\"Entry " + std::to_string(n) + "\"\n" + std::to_string(213 + n) + "\n";
  return text;
}

// Returns a plain string when nothing is thrown, so a file wrongly accepted shows up as a failed
// comparison.
std::string refusal(std::string_view text) {
  try {
    readContentsText(text, "tomarind.toc");
  } catch (const ContentsFileError& error) {
    return error.what();
  }
  return "not refused";
}

TEST(ContentsFile, BadFilesAreRefusedWithTheirLine) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {entries(3) + "\"Last, without its quote",
       "tomarind.toc: line 7: the title has no line number after it"},
      {entries(2) + "\"Far\"\n10283\n",
       "tomarind.toc: line 6: the line number 10283 is outside 213 to 10282 (where the page "
       "view can open a section)"},
      {"\"Near\"\n212\n", "tomarind.toc: line 2: the line number 212 is outside 213 to 10282"},
      {"\"Huge\"\n99999999999\n", "tomarind.toc: line 2: the line number 99999999999 is outside"},
      {entries(126), "tomarind.toc: line 251: a 126th entry: a contents holds at most 125"},
      {entries(1) + "\"Two\" x\n300\n", "tomarind.toc: line 3: 'x' after the item"},
      {entries(1) + "\"Two\"\n300 ;\n", "tomarind.toc: line 4: ';' after the item"},
      {"Plain\n300\n", "tomarind.toc: line 1: a title in double quotes was expected, not 'P'"},
      {"\"Title\"\n\"300\"\n", "tomarind.toc: line 2: a line number was expected, not '\"'"},
      {entries(1) + "\"Caf\xE9\"\n300\n", "tomarind.toc: line 3: not UTF-8 text"},
      {"", "tomarind.toc: line 1: no entry: a contents holds 1 to 125"},
      {" \n\t\n", "tomarind.toc: line 1: no entry"},
  };
  for (const Case& c : cases) {
    // Only the start is compared, so a case may give just the first part of a long message.
    EXPECT_EQ(refusal(c.text).substr(0, c.message.size()), c.message) << c.text.substr(0, 40);
  }
}

TEST(ContentsFile, TextReadsAsTheBuiltInItemsInCodePage437) {
  // Entry 2 has no closing quote, so its title runs to the end of the line; entry 3 has its number
  // on the same line after a comma; entry 4 has 85 characters, is cut to 80 and is listed in
  // cutTitles.
  const ContentsFileTable read = readContentsText(
      "\xEF\xBB\xBF\"Caf\xC3\xA9 \xE2\x80\xA2 \xE2\x98\x83\tend\"\r\n214\r\n"
      "\"     1.10 open end  \n300\n\"Two\", 301\n\"" +
          std::string(85, 'w') + "\"\n10282",
      "tomarind.toc");
  ASSERT_EQ(read.table.count(), 4);
  // é is 130; the bullet is code 7, which rings the bell, and the snowman has no glyph.
  EXPECT_EQ(read.table.entry(1).title, "Caf\x82 ? ? end" + std::string(68, ' '));
  EXPECT_EQ(read.table.entry(1).startLine, 214);
  EXPECT_EQ(read.table.entry(2).title, "     1.10 open end" + std::string(62, ' '));
  EXPECT_EQ(read.table.entry(3).startLine, 301);
  EXPECT_EQ(read.table.entry(4).title, std::string(80, 'w'));
  EXPECT_EQ(read.table.entry(4).startLine, 10282);
  EXPECT_EQ(read.cutTitles, std::vector<int>{4});
}

TEST(ContentsFile, FoundBesideTheBookInAnyCase) {
  TempDirectory dir;
  EXPECT_FALSE(readContentsBeside(dir.path().string()));
  writeFile((dir.path() / "Tomarind.TOC").string(), entries(12));
  const auto found = readContentsBeside(dir.path().string());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->read.table.count(), 12);
  EXPECT_EQ(found->name, (dir.path() / "Tomarind.TOC").string());
  writeFile((dir.path() / "Tomarind.TOC").string(), "\"Bad\"\n1\n");
  try {
    readContentsBeside(dir.path().string());
    ADD_FAILURE() << "not refused";
  } catch (const ContentsFileError& error) {
    EXPECT_EQ(
        std::string(error.what()).rfind((dir.path() / "Tomarind.TOC").string() + ": line 2: ", 0),
        0u)
        << error.what();
  }
}

#ifndef _WIN32
// A FIFO would hold the start up for ever if it were opened to be read.
TEST(ContentsFile, OnlyARegularFileIsRead) {
  TempDirectory dir;
  ASSERT_EQ(::mkfifo((dir.path() / "tomarind.toc").c_str(), 0600), 0);
  EXPECT_THROW(readContentsBeside(dir.path().string()), ContentsFileError);
  // The name must be free before a directory can take it.
  std::filesystem::remove(dir.path() / "tomarind.toc");
  std::filesystem::create_directory(dir.path() / "tomarind.toc");
  EXPECT_THROW(readContentsBeside(dir.path().string()), ContentsFileError);
}
#endif

}  // namespace
}  // namespace zorabel
