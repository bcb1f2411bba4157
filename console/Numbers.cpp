#include "console/Numbers.h"

#include "console/Failure.h"

namespace zorabel {

namespace {

// From here on every double is a whole number.
constexpr double wholeFrom = 4503599627370496.0;  // 2 to the 52nd

bool isSmall(double value) {
  return value > -wholeFrom && value < wholeFrom;  // false for NaN
}

// An even whole number; false for NaN and the infinities, as fmod(value, 2) == 0 is.
bool isEven(double whole) {
  if (!(whole - whole == 0))
    return false;
  constexpr double evenFrom = 9007199254740992.0;  // 2 to the 53rd: every double beyond is even
  if (whole <= -evenFrom || whole >= evenFrom)
    return true;
  return static_cast<std::int64_t>(whole) % 2 == 0;
}

}  // namespace

double floorOf(double value) {
  if (!isSmall(value))
    return value;
  const auto truncated = static_cast<double>(static_cast<std::int64_t>(value));
  if (truncated == value)
    return value;  // whole already, and -0 stays -0
  return truncated > value ? truncated - 1 : truncated;
}

double roundHalfEven(double value) {
  const double lower = floorOf(value);
  const double fraction = value - lower;
  if (fraction > 0.5)
    return lower + 1;
  if (fraction < 0.5)
    return lower;
  return isEven(lower) ? lower : lower + 1;
}

namespace {

template <typename Int>
Int toInteger(double value, double lowest, double highest) {
  const double rounded = roundHalfEven(value);
  // NaN fails both comparisons, so test for being inside the range.
  if (!(rounded >= lowest && rounded <= highest))
    throw Failure(FailureCode::overflow, "convert");
  return static_cast<Int>(rounded);
}

}  // namespace

[[gnu::hot]] std::int16_t toInt16(double value) {
  return toInteger<std::int16_t>(value, -32768.0, 32767.0);
}

std::int32_t toInt32(double value) {
  return toInteger<std::int32_t>(value, -2147483648.0, 2147483647.0);
}

}  // namespace zorabel
