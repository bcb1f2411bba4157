// The built-in contents: the raw item text, and the table that the contents rules make of it.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "data/Contents.h"
#include "data/ContentsTable.h"

namespace zorabel {
namespace {

// Entries 1 and 2 are front matter, 3 to 123 hold the chapters with their sections, and 124 on the
// appendices. Those 121 middle rows are the 15 chapters plus 106 sections counted further down, so
// these numbers have to change together.
constexpr int firstChapterEntry = 3;
constexpr int lastChapterEntry = 123;
constexpr int longestTitle = 73;

// Splits the text without the parser, so the raw form is checked independently of the contents
// rules. A newline at the very end adds no empty last line, because the loop stops once the text
// is used up.
std::vector<std::string> rawLines() {
  std::vector<std::string> lines;
  std::string_view text = builtInContentsItems();
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    // The npos case needs its own branch: npos + 1 wraps to 0, which would remove nothing and loop
    // for good.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// Takes off trailing blanks alone; the leading indent stays, since the section form below depends
// on it.
std::string trimmed(const std::string& title) {
  const std::size_t last = title.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : title.substr(0, last + 1);
}

// The resize works both ways: short text gains blanks, and text longer than titleWidth is cut.
std::string padded(std::string text) {
  text.resize(titleWidth, ' ');
  return text;
}

TEST(BuiltInContents, RawTextHoldsOneItemPerLineWithTwoTitlesLeftOpen) {
  const std::vector<std::string> lines = rawLines();
  // An item pair is a title line and then a number line, so entry 13 sits at indexes 24 and 25.
  // The assertion stops the test before a short list could be indexed past its end.
  ASSERT_EQ(lines.size(), 2u * contentsEntries);
  EXPECT_EQ(builtInContentsItems().back(), '\n');
  for (int number = 1; number <= contentsEntries; ++number) {
    const std::string& title = lines[static_cast<std::size_t>(2 * number - 2)];
    const std::string& line = lines[static_cast<std::size_t>(2 * number - 1)];
    ASSERT_GE(title.size(), 2u) << "entry " << number;
    EXPECT_EQ(title.front(), '"') << "entry " << number;
    // These two titles have no closing quote, so no second quote may turn up in them. In the other
    // titles the next quote found must be the last character, which also rules out a quote inside
    // the title.
    const bool open = number == 13 || number == 47;
    EXPECT_EQ(title.find('"', 1), open ? std::string::npos : title.size() - 1)
        << "entry " << number << ": " << title;
    EXPECT_TRUE(std::regex_match(line, std::regex("[0-9]+"))) << "entry " << number;
  }
  const std::string& entry47 = lines[2 * 47 - 2];
  // With no closing quote to mark the end, the blanks are counted from the last other character to
  // the end of the line.
  const std::size_t textEnd = entry47.find_last_not_of(' ') + 1;
  EXPECT_EQ(entry47.size() - textEnd, 6u) << "entry 47 ends in six blanks";
}

TEST(BuiltInContents, RowsFollowTheSchemeInOrder) {
  const ContentsTable table = parseContentsItems(builtInContentsItems());
  // A chapter has two blanks after its colon and an appendix one. The \S makes these counts exact,
  // as a further blank could not start the title.
  const std::regex chapterForm("Chapter ([0-9]+):  (\\S.*)");
  // Groups: 1 is the whole number with any final point, 2 the chapter, 3 the section, 4 the point
  // or nothing, 5 the gap and 6 the title.
  const std::regex sectionForm("     (([0-9]+)\\.([0-9]+)(\\.?))( +)(\\S.*)");
  const std::regex appendixForm("Appendix ([A-Z]): (\\S.*)");
  int chapters = 0, sections = 0, appendices = 0, pointed = 0, fiveCharacter = 0;
  // The last numbers seen, against which the next row is checked; the counters above are totals
  // for the whole table.
  int chapter = 0, section = 0;
  for (int number = 1; number <= contentsEntries; ++number) {
    const std::string title(table.entry(number).title);
    const std::string text = trimmed(title);
    SCOPED_TRACE("entry " + std::to_string(number) + ": " + text);
    ASSERT_EQ(title.size(), static_cast<std::size_t>(titleWidth));
    EXPECT_LE(text.size(), static_cast<std::size_t>(longestTitle));
    std::smatch m;
    if (number <= 2) {
      EXPECT_FALSE(text.empty() || text.front() == ' ' || std::regex_match(text, chapterForm) ||
                   std::regex_match(text, appendixForm))
          << "front matter starts in column 1";
    } else if (std::regex_match(text, m, chapterForm)) {
      ++chapters;
      EXPECT_EQ(std::stoi(m[1]), ++chapter);
      // Comparing two truth values checks both directions: entry 3 is chapter 1, and no other
      // chapter row is.
      EXPECT_EQ(number == firstChapterEntry, chapter == 1);
      EXPECT_EQ(number == lastChapterEntry, chapter == 15);
      // Section numbers start again at 1 in the next chapter.
      section = 0;
    } else if (std::regex_match(text, m, sectionForm)) {
      ++sections;
      EXPECT_EQ(std::stoi(m[2]), chapter);
      EXPECT_EQ(std::stoi(m[3]), ++section);
      const std::size_t width = m[1].length();
      pointed += m[4].length() == 1;
      fiveCharacter += width == 5;
      EXPECT_EQ(m[5].length(), width == 3 ? 2u : 1u) << "spaces after the number";
      // The match position counts from 0, hence the + 1. After five blanks, "1.1" and two blanks
      // put the title in column 11, "1.10" and one blank do the same, and a five-character number
      // pushes it to 12.
      EXPECT_EQ(m.position(6) + 1, width == 5 ? 12 : 11) << "title column";
    } else if (std::regex_match(text, m, appendixForm)) {
      ++appendices;
      // The counter has already been raised, so the first appendix gives 'A' + 1 - 1.
      EXPECT_EQ(m[1], std::string(1, static_cast<char>('A' + appendices - 1)));
      EXPECT_GE(number, 124);
    } else {
      ADD_FAILURE() << "row of no known kind";
    }
  }
  EXPECT_EQ(chapters, 15);
  EXPECT_EQ(sections, 106);
  EXPECT_EQ(appendices, 2);
  // Chapter 15 reset the number, and appendix rows leave it alone.
  EXPECT_EQ(section, 0) << "the last chapter has no sections";
  EXPECT_EQ(pointed, 1) << "one section number carries a point";
  EXPECT_GE(fiveCharacter, 1) << "a five-character section number";
}

TEST(BuiltInContents, StartLinesRiseStrictlyThroughTheFixedRows) {
  const ContentsTable table = parseContentsItems(builtInContentsItems());
  struct Fixed {
    int number;
    std::string title;  // empty: only the line is fixed
    int startLine;
  };
  const Fixed fixedRows[] = {
      {1, "", 214},
      {3, "Chapter 1:  Before You Dig", 374},
      {4, "     1.1  Ready, set...", 378},
      {13, "     1.10 FYI", 1444},
      {125, "", 9990},
  };
  for (const Fixed& row : fixedRows) {
    const ContentsEntry& entry = table.entry(row.number);
    if (!row.title.empty()) {
      EXPECT_EQ(entry.title, padded(row.title)) << "entry " << row.number;
    }
    EXPECT_EQ(entry.startLine, row.startLine) << "entry " << row.number;
  }
  // Starts far above any gap possible between 214 and 9990, so the first gap replaces it.
  int closest = 1 << 16;
  for (int number = 2; number <= contentsEntries; ++number) {
    const int gap = table.entry(number).startLine - table.entry(number - 1).startLine;
    EXPECT_GT(gap, 0) << "entry " << number;
    closest = std::min(closest, gap);
  }
  // The loop shows that no gap is below 1; this shows that a gap of 1 does occur.
  EXPECT_EQ(closest, 1) << "two neighbours one record apart";
}

}  // namespace
}  // namespace zorabel
