/*
 * Checks a table of file names against the text that escapedName makes safe to print, and that
 * quotedName adds single quotes around the same text.
 */
#include "programs/QuotedName.h"

#include <gtest/gtest.h>

#include <string>

namespace zorabel {
namespace {

TEST(QuotedName, WritesOutEverythingThatWouldActOnTheTerminal) {
  struct Case {
    std::string name;
    std::string shown;
  };
  // Bytes without a short escape appear as \x and two hex digits. The backslash is doubled so that
  // one in a name cannot be mistaken for an escape. The name with a zero byte needs its explicit
  // length, or the string would end there.
  const Case cases[] = {
      {"tomarind.rnd", "tomarind.rnd"},
      {"x\x1B]0;PWN\a", "x\\e]0;PWN\\a"},
      {"a\tb\nc\rd\be\vf\fg", "a\\tb\\nc\\rd\\be\\vf\\fg"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x01\x1F\x7F", "\\x01\\x1f\\x7f"},
      {"caf\u00E9 \u2554\u2550\u2557", "caf\u00E9 \u2554\u2550\u2557"},  // UTF-8 shows as it is
      {"csi\u009B2J", "csi\\xc2\\x9b2J"},                                // a C1 control
      {"\xFF\xC3", "\\xff\\xc3"},                                        // not UTF-8
      {"evil\u202Etxt.rnd", "evil\\xe2\\x80\\xaetxt.rnd"},               // turns text around
      {"back\\slash", "back\\\\slash"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escapedName(c.name), c.shown) << c.shown;
    EXPECT_EQ(quotedName(c.name), "'" + c.shown + "'");
  }
}

}  // namespace
}  // namespace zorabel
