// Conversions of reals to integers: to the nearest whole number, halves to the even one.
#pragma once

#include <cstdint>

namespace zorabel {

double roundHalfEven(double value);

// Raise Failure 6 (overflow) when the rounded value does not fit.
std::int16_t toInt16(double value);
std::int32_t toInt32(double value);

}  // namespace zorabel
