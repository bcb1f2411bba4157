// rndtool pack --contents: a text with headings into a book and its contents file, read back
// by the reader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/ContentsFile.h"
#include "harness/BrowserRun.h"
#include "tests/support/ScreenText.h"
#include "tests/tools/RndtoolRun.h"

namespace zorabel {
namespace {

using ::testing::HasSubstr;
using testing::names;
using testing::rndtool;
using testing::writeFile;

// Lines before the first heading, then 30 headings, each over a paragraph whose long line
// wraps, so that a heading's record is not its line number.
std::string thirtyHeadings() {
  std::string text = "A Book Of Mine\n\nby someone\n";
  for (int n = 1; n <= 30; ++n) {
    // Numbers 1, 4, 7 and so on become parts and the others sections, so the contents gets both
    // levels of heading.
    text += (n % 3 == 1 ? "# Part " : "## Section ") + std::to_string(n) + "\n\n";
    // Each word takes 5 characters: paragraph 1 has 50 and fits one record, paragraph 2 has 100
    // and needs two, and paragraph 30 has 1500.
    for (int words = 0; words < 10 * n; ++words)
      text += "word ";
    text += "\n";
  }
  text += "## A \"quoted\"\ttitle " + std::string(90, 'x') + "\n";
  return text;
}

// Packs the text, checks the book, reads the contents file back, and then drives the reader itself
// through the entries.
TEST(PackContents, EachEntryOpensOnItsHeading) {
  TempDirectory dir;
  writeFile((dir.path() / "book.md").string(), thirtyHeadings());
  const std::string book = (dir.path() / "tomarind.rnd").string();
  const auto packed = rndtool({"pack", "--contents", (dir.path() / "book.md").string(), book});
  ASSERT_EQ(packed.status, 0) << packed.err;
  EXPECT_THAT(packed.err, HasSubstr("line 1: the text before the first heading is an entry"));
  EXPECT_THAT(packed.err, HasSubstr("line 94: title cut to 80 characters"));
  const auto checked = rndtool({"check", book});
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_THAT(checked.out, HasSubstr("contents: "));

  const auto found = readContentsBeside(dir.path().string());
  ASSERT_TRUE(found);
  const ContentsTable& table = found->read.table;
  // One entry for the text before the first heading, 30 from the loop and one for the long title.
  ASSERT_EQ(table.count(), 32);
  EXPECT_EQ(table.entry(1).title, padded("A Book Of Mine"));
  EXPECT_EQ(table.entry(1).startLine, 213) << "the text's first line opens the first page";
  EXPECT_EQ(table.entry(3).title, padded("     Section 2"));
  // Five blanks of indent and 17 characters up to the x's leave room for 58 of them in a title of
  // 80. The double quotes have become single ones and the tab a blank.
  const std::string last = "     A 'quoted' title " + std::string(58, 'x');
  EXPECT_EQ(table.entry(32).title, last);

  std::vector<std::string> keys;
  for (int n = 1; n <= table.count(); ++n)
    keys.insert(keys.end(), {"enter", "esc", "down"});
  const auto screens = runBrowserScript(dir.path(), keys, {}, table).keyScreens();
  // Counting the keys from one, the enter that opens entry n is key 3n - 2: key 1 for entry 1, key
  // 4 for entry 2, key 94 for entry 32.
  for (int n = 1; n <= table.count(); ++n) {
    EXPECT_EQ(rowChars(screens[static_cast<std::size_t>(3 * n - 2)], 3), table.entry(n).title)
        << "entry " << n;
  }
}

TEST(PackContents, TextsTheReaderCouldNotOpenAreRefusedAndNothingIsWritten) {
  std::string manyHeadings;
  // The numbers 0 to 125 make 126 headings, one more than a contents holds.
  for (int n = 0; n < 126; ++n)
    manyHeadings += "# " + std::to_string(n) + "\n";
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"no heading at all\n#tight\n### deeper\n", "no heading: with --contents"},
      {manyHeadings, "126 headings; a contents holds at most 125"},
      {"# First\n" + std::string(10070, '\n') + "# Too far\n",
       "line 10072: the heading falls on record 10284"},
  };
  for (const Case& c : cases) {
    TempDirectory dir;
    writeFile((dir.path() / "in.md").string(), c.text);
    const auto run = rndtool({"pack", "--contents", (dir.path() / "in.md").string(),
                              (dir.path() / "tomarind.rnd").string()});
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_EQ(names(dir), std::vector<std::string>{"in.md"}) << c.message;
  }
  // Standard output as the book is refused with status 2, as a usage error is, and not with the 1
  // that a refused text gives.
  EXPECT_EQ(rndtool({"pack", "--contents", "in.md", "-"}).status, 2);
}

}  // namespace
}  // namespace zorabel
