/*
 * Feeds parseContentsItems small made-up texts and checks the resulting ContentsTable, or the code
 * of the Failure thrown. Most cases vary the items of the first entry and let itemsWith supply
 * plain filler for the rest, so a fault can be traced to the head alone. The last test leaves the
 * parser out and probes the index limits of a default-made table.
 */
#include "data/ContentsTable.h"

#include <gtest/gtest.h>

#include "console/Failure.h"
#include "tests/support/ScreenText.h"

namespace zorabel {
namespace {

// Item text for 125 entries, with `head` standing in for the first entry's items.
std::string itemsWith(const std::string& head, int entries = 124) {
  std::string text = head;
  for (int n = 0; n < entries; ++n)
    text += "\"t\"\n" + std::to_string(300 + n) + "\n";
  return text;
}

TEST(ContentsTable, ItemsReadAsTheyAreWritten) {
  struct Case {
    std::string head;
    std::string title;
    std::int16_t line;
  };
  // An unclosed title runs to the end of its line and loses its trailing blanks. Blank lines, tabs
  // or a comma may stand between items, and 90 letters are cut to 80.
  const Case cases[] = {
      {"\"     1.1  Ready, set...\"\n378\n", "     1.1  Ready, set...", 378},
      {"\"     1.10 FYI\n1444\n", "     1.10 FYI", 1444},
      {"\"Open end      \n214\n", "Open end", 214},
      {"\"Blanks after\"   \t \n  214  \n", "Blanks after", 214},
      {"  \n\t\"Before\"\n\n214\n", "Before", 214},
      {"\"Two\", 214\n", "Two", 214},
      {"\"" + std::string(90, 'w') + "\"\n-7\n", std::string(80, 'w'), -7},
      {"\"\"\n32767\n", "", 32767},
  };
  for (const Case& c : cases) {
    const ContentsTable table = parseContentsItems(itemsWith(c.head));
    EXPECT_EQ(table.entry(1).title, padded(c.title)) << c.head;
    EXPECT_EQ(table.entry(1).startLine, c.line) << c.head;
    // The last filler lands in entry 125 only if the head used up exactly one title and one
    // number; a stray item would shift it.
    EXPECT_EQ(table.entry(125).startLine, 423) << c.head;
  }
}

TEST(ContentsTable, BadItemTextFails) {
  struct Case {
    std::string text;
    FailureCode code;
  };
  // A head with 123 fillers makes 124 entries, one short; adding a lone title still leaves its
  // number missing. A carriage return is not skipped as a blank, and 32768 is one above the
  // largest line accepted.
  const Case cases[] = {
      {itemsWith("\"a\"\n214\n", 123), FailureCode::outOfData},
      {"", FailureCode::outOfData},
      {itemsWith("\"a\"\n214\n", 123) + "\"last\"\n", FailureCode::outOfData},
      {itemsWith("\"a\" x\n214\n"), FailureCode::syntaxError},
      {itemsWith("plain\n214\n"), FailureCode::syntaxError},
      {itemsWith("\"a\"\nabc\n"), FailureCode::syntaxError},
      {itemsWith("\"a\"\n21.4\n"), FailureCode::syntaxError},
      {itemsWith("\"a\"\n\"214\"\n"), FailureCode::syntaxError},
      {itemsWith("\"a\"\r\n214\r\n"), FailureCode::syntaxError},
      {itemsWith("\"a\"\n32768\n"), FailureCode::overflow},
      {itemsWith("\"a\"\n-99999999999999999999\n"), FailureCode::overflow},
  };
  for (const Case& c : cases) {
    try {
      parseContentsItems(c.text);
      // Reached when nothing was thrown. An exception of another type passes the handler and fails
      // the test too.
      ADD_FAILURE() << "no failure for " << c.text.substr(0, 20);
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), c.code) << c.text.substr(0, 20);
    }
  }
}

TEST(ContentsTable, IndexOutsideTheTableFails) {
  ContentsTable table;
  // Index 0 is accepted although the parsed rows start at 1, so -1 and 126 are the nearest indexes
  // outside.
  EXPECT_NO_THROW(table.entry(0));
  for (const int index : {-1, 126}) {
    try {
      table.entry(index);
      ADD_FAILURE() << index;
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.code(), FailureCode::subscriptOutOfRange);
    }
  }
}

}  // namespace
}  // namespace zorabel
