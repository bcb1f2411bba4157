/*
 * Checks the wording of one packing change and of the summary of many. A PackChange is written
 * here as line, column, kind, the character found and the byte put in its place.
 */
#include "book/TextChanges.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorabel {

namespace {

using K = PackChangeKind;

TEST(TextChanges, ChangesAreDescribedForPeople) {
  EXPECT_EQ(describeChange({3, 5, K::tabExpanded, U'\t', ' '}),
            "line 3, column 5: tab expanded to blanks");
  EXPECT_EQ(describeChange({1, 6, K::notInCodePage, U'\u2603', '?'}),
            "line 1, column 6: \u2603 (U+2603) is not in code page 437, written as ?");
  // The replacement is a code page 437 byte: 249 has to be shown as its glyph, U+2219.
  EXPECT_EQ(describeChange({2, 1, K::actingGlyph, U'\u2022', 249}),
            "line 2, column 1: \u2022 (U+2022) would act on the screen, written as \u2219");
  // A character that a terminal would obey is named, not shown.
  EXPECT_EQ(describeChange({1, 2, K::notInCodePage, U'\u009B', '?'}),
            "line 1, column 2: U+009B is not in code page 437, written as ?");
  EXPECT_EQ(describeChange({1, 3, K::notInCodePage, U'\u202E', '?'}),
            "line 1, column 3: U+202E is not in code page 437, written as ?");
  EXPECT_EQ(summarizeChanges(std::vector<PackChange>{}), "no changes");
  // The summary counts by kind and ignores places, so the two tabs on different lines make one
  // item, in the plural.
  EXPECT_EQ(summarizeChanges(std::vector<PackChange>{{1, 1, K::tabExpanded, 9, 32},
                                                     {1, 81, K::lineWrapped, 0, 0},
                                                     {2, 2, K::tabExpanded, 9, 32}}),
            "3 changes: 2 tabs expanded, 1 line wrapped");
}

}  // namespace
}  // namespace zorabel
