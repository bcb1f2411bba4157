/*
 * Holds the program's shortest decimal text for floats and doubles to what std::to_chars writes.
 * Fixed examples pin the form of the output, then sweeps and random bit patterns go through one
 * helper that compares each value with the library. Float and double are tested apart because the
 * shortest text depends on the type's precision.
 */
#include "console/RealText.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace zorabel {
namespace {

template <typename Real>
std::string libraryText(Real value) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  // to_chars writes no terminating zero, so the end comes from the returned pointer. The shortest
  // form of a double takes at most 24 characters, well within the buffer.
  return std::string(buffer.data(), result.ptr);
}

// Both ways agree with the library: the program's own and, where the C library's printf is
// exact (not the Windows one, where the program never uses it), the one built on printf.
template <typename Real>
void expectSameAsLibrary(Real value) {
  // A failure leaves this helper only, so the loops that call it go on to the next value. A float
  // is widened before its bits are printed, so the report shows the bits of the equal double.
  ASSERT_EQ(shortestText(value), libraryText(value))
      << "bits of the value: " << std::hex
      << std::bit_cast<std::uint64_t>(static_cast<double>(value));
#ifndef _WIN32
  ASSERT_EQ(shortestTextFromPrintf(value), libraryText(value))
      << "bits of the value: " << std::hex
      << std::bit_cast<std::uint64_t>(static_cast<double>(value));
#endif
}

TEST(RealText, WritesTheFormsTheProgramPrints) {
  struct Case {
    double value;
    const char* expected;
  };
  // The shorter of plain and exponent notation is expected: 1e22 takes 5 characters against 23
  // digits, while 123456789012 is shorter written out. An exponent has at least two digits, hence
  // 1e-07.
  const Case cases[] = {{0.0, "0"},           {-0.0, "-0"},
                        {43200.5, "43200.5"}, {0.1, "0.1"},
                        {1e-7, "1e-07"},      {123456789012.0, "123456789012"},
                        {1e22, "1e+22"},      {5e-324, "5e-324"},
                        {0.2266, "0.2266"},   {-2.5e100, "-2.5e+100"}};
  for (const Case& c : cases) {
    EXPECT_EQ(shortestText(c.value), c.expected) << c.value;
    EXPECT_EQ(shortestTextFromPrintf(c.value), c.expected) << c.value;
  }
  // Floats near 86400 are 0.0078125 apart. 86399.99 is only about 0.0022 from the value, less than
  // half that step, so two decimals are enough to read the same float back.
  EXPECT_EQ(shortestText(86399.9921875f), "86399.99");
  EXPECT_EQ(shortestTextFromPrintf(86399.9921875f), "86399.99");
  EXPECT_EQ(shortestTextFromPrintf(128.75f), "128.75");
}

TEST(RealText, SpecialValuesAsTheLibraryWritesThem) {
  for (const double value :
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::max(),
        std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min()})
    expectSameAsLibrary(value);
  for (const float value :
       {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(),
        std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min()})
    expectSameAsLibrary(value);
}

// Next to a power of two the shortest digits are not always the correctly rounded ones.
TEST(RealText, EveryPowerOfTwoAndItsNeighbours) {
  // The range runs from the smallest subnormal to the largest power of two a double holds. The
  // neighbour below the first is zero, and the one above the last is still finite. Below a normal
  // power of two the doubles lie twice as close as above it.
  for (int exponent = -1074; exponent <= 1023; ++exponent) {
    const double power = std::ldexp(1.0, exponent);
    expectSameAsLibrary(power);
    expectSameAsLibrary(std::nextafter(power, 0.0));
    expectSameAsLibrary(std::nextafter(power, HUGE_VAL));
  }
  for (int exponent = -149; exponent <= 127; ++exponent) {
    const float power = std::ldexp(1.0f, exponent);
    expectSameAsLibrary(power);
    expectSameAsLibrary(std::nextafter(power, 0.0f));
    expectSameAsLibrary(std::nextafter(power, HUGE_VALF));
  }
}

// The times of day, record counts and tone lengths the program prints, and random bits.
TEST(RealText, ManyValuesAsTheLibraryWritesThem) {
  for (int hundredths = 0; hundredths < 8'640'000; hundredths += 211)
    expectSameAsLibrary(static_cast<float>(hundredths / 100.0));
  for (int bytes = 0; bytes < 2'000'000; bytes += 97)
    expectSameAsLibrary(static_cast<float>(bytes / 80.0));
  for (int steps = 0; steps < 70'000; steps += 7)
    expectSameAsLibrary(steps * 2048.0 / 1193182.0);
  // A fixed seed makes a failure repeatable. Any bit pattern may come up, NaNs, infinities and
  // subnormals included.
  std::mt19937_64 random(20260101);
  for (int draw = 0; draw < 20'000; ++draw) {
    const double asDouble = std::bit_cast<double>(random());
    const float asFloat = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    expectSameAsLibrary(asDouble);
    expectSameAsLibrary(asFloat);
  }
}

}  // namespace
}  // namespace zorabel
