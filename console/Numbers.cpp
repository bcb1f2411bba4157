#include "console/Numbers.h"

#include <cmath>

#include "console/Failure.h"

namespace zorabel {

double roundHalfEven(double value) {
  const double lower = std::floor(value);
  const double fraction = value - lower;
  if (fraction > 0.5)
    return lower + 1;
  if (fraction < 0.5)
    return lower;
  return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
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

std::int16_t toInt16(double value) {
  return toInteger<std::int16_t>(value, -32768.0, 32767.0);
}

std::int32_t toInt32(double value) {
  return toInteger<std::int32_t>(value, -2147483648.0, 2147483647.0);
}

}  // namespace zorabel
