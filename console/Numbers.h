// Conversions of reals to integers: to the nearest whole number, halves to the even one.
#pragma once

#include <cstdint>

namespace zorabel {

double roundHalfEven(double value);

// The whole number at or below `value` (infinities and NaN as they are), as std::floor gives
// it, worked out here so that the reader needs no maths library.
double floorOf(double value);

// Raise Failure 6 (overflow) when the rounded value does not fit.
std::int16_t toInt16(double value);
std::int32_t toInt32(double value);

}  // namespace zorabel
