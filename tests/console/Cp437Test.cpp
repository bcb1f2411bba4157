/*
 * Checks the mapping between code page 437 and Unicode in both directions, including characters
 * that have no code.
 */
#include "console/Cp437.h"

#include <gtest/gtest.h>

namespace zorabel {
namespace {

TEST(Cp437, EveryGlyphBesidesCodeZeroLeadsBackToItsCode) {
  // Counts in an int, because an 8-bit counter could never reach 256.
  for (int code = 1; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(c)), c) << code;
  }
}

TEST(Cp437, CharactersWithoutAGlyph) {
  struct Case {
    char32_t c;
    std::optional<std::uint8_t> code;
  };
  // The figure space U+2007 must not pass for the plain space, 32.
  const Case cases[] = {
      {U' ', 32}, {U'\u2007', std::nullopt}, {U'\u20ac', std::nullopt}, {U'\t', 9}, {U'é', 130},
      {U'█', 219}};
  for (const Case& c : cases) {
    EXPECT_EQ(unicodeToCp437(c.c), c.code) << static_cast<std::uint32_t>(c.c);
  }
}

}  // namespace
}  // namespace zorabel
