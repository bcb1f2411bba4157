/*
 * Checks a floor and a half-to-even rounding of doubles against the standard library over one
 * table of edge values. The floor is compared directly with std::floor, while the expected
 * rounding is worked out in the loop from the floor and the fraction above it.
 */
#include "console/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zorabel {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double twoTo52 = 4503599627370496.0;

// Against the maths library's own, around every edge: zero's sign, halves, the last doubles
// with a fraction, the first without, odd and even wholes near 2 to the 53rd, the infinities.
TEST(Numbers, FloorAndHalfEvenRoundingAreTheMathsLibrarys) {
  const double values[] = {0.0,
                           -0.0,
                           0.3,
                           -0.3,
                           0.5,
                           -0.5,
                           1.5,
                           -1.5,
                           2.5,
                           -2.5,
                           2.0,
                           -2.0,
                           32767.5,
                           -32768.5,
                           2147483647.5,
                           -2147483648.5,
                           twoTo52 - 0.5,
                           -(twoTo52 - 0.5),
                           twoTo52 - 1.5,
                           -(twoTo52 - 1.5),
                           twoTo52,
                           -twoTo52,
                           twoTo52 + 1,
                           -(twoTo52 + 1),
                           2 * twoTo52 + 2,
                           1e300,
                           -1e300,
                           5e-324,
                           -5e-324,
                           infinity,
                           -infinity};
  for (const double value : values) {
    const double floor = floorOf(value);
    EXPECT_EQ(floor, std::floor(value)) << value;
    // 0.0 and -0.0 compare equal, so the sign of a zero needs a check of its own.
    EXPECT_EQ(std::signbit(floor), std::signbit(std::floor(value))) << value;
    const double lower = std::floor(value);
    const double fraction = value - lower;
    // A tie goes to the even neighbour: 2.5 has floor 2 and stays 2, 1.5 has floor 1 and becomes
    // 2. For an infinity the fraction is NaN, both comparisons are false, and adding 1 to the
    // infinity leaves it as it is.
    const double expected = fraction > 0.5   ? lower + 1
                            : fraction < 0.5 ? lower
                                             : (std::fmod(lower, 2.0) == 0 ? lower : lower + 1);
    EXPECT_EQ(roundHalfEven(value), expected) << value;
  }
  // NaN is unequal even to itself, so it cannot go in the table.
  EXPECT_TRUE(std::isnan(floorOf(std::nan(""))));
  EXPECT_TRUE(std::isnan(roundHalfEven(std::nan(""))));
}

}  // namespace
}  // namespace zorabel
