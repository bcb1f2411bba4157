#include "console/RealText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zorabel {

namespace {

// The significant digits (no leading or trailing zeros) and the power of ten of the first.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

// The value's digits rounded to `precision` significant ones, correctly rounded.
Decimal roundedDigits(double magnitude, int precision) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*e", precision - 1, magnitude);
  Decimal decimal;
  const char* c = text;
  for (; *c != 'e'; ++c) {
    if (*c != '.')
      decimal.digits += *c;
  }
  decimal.exponent = std::atoi(c + 1);
  return decimal;
}

// The neighbour one unit away in the last digit, or nothing when the digit count changes.
bool stepLastDigit(Decimal& decimal, int step) {
  std::string& digits = decimal.digits;
  int at = static_cast<int>(digits.size()) - 1;
  const char wrapFrom = step > 0 ? '9' : '0';
  const char wrapTo = step > 0 ? '0' : '9';
  while (at >= 0 && digits[at] == wrapFrom)
    digits[at--] = wrapTo;
  if (at < 0 || (at == 0 && step < 0 && digits[0] == '1' && digits.size() > 1))
    return false;
  digits[at] = static_cast<char>(digits[at] + step);
  return digits[0] != '0';
}

template <typename Real>
Real readBack(const Decimal& decimal) {
  const std::string text =
      decimal.digits + "e" +
      std::to_string(decimal.exponent - static_cast<int>(decimal.digits.size()) + 1);
  if constexpr (sizeof(Real) == sizeof(float)) {
    return std::strtof(text.c_str(), nullptr);
  } else {
    return std::strtod(text.c_str(), nullptr);
  }
}

void dropTrailingZeros(Decimal& decimal) {
  while (decimal.digits.size() > 1 && decimal.digits.back() == '0')
    decimal.digits.pop_back();
}

// Fewest digits that read back exactly; among them the one nearest the value. The correctly
// rounded candidate is the nearest, but next to a power of two the gap below is half the gap
// above, so the neighbour above or below may read back where it does not.
template <typename Real>
Decimal shortestDigits(Real magnitude) {
  constexpr int maxDigits = sizeof(Real) == sizeof(float) ? 9 : 17;
  for (int precision = 1; precision < maxDigits; ++precision) {
    Decimal nearest = roundedDigits(magnitude, precision);
    if (readBack<Real>(nearest) == magnitude) {
      dropTrailingZeros(nearest);
      return nearest;
    }
    for (const int step : {1, -1}) {
      Decimal neighbour = nearest;
      if (stepLastDigit(neighbour, step) && readBack<Real>(neighbour) == magnitude) {
        dropTrailingZeros(neighbour);
        return neighbour;
      }
    }
  }
  Decimal all = roundedDigits(magnitude, maxDigits);
  dropTrailingZeros(all);
  return all;
}

std::string scientific(const Decimal& decimal) {
  std::string text = decimal.digits.substr(0, 1);
  if (decimal.digits.size() > 1) {
    text += '.';  // appended apart: g++ 12 at -O3 warns falsely on `"." + string`
    text.append(decimal.digits, 1);
  }
  const int exponent = std::abs(decimal.exponent);
  text += decimal.exponent < 0 ? "e-" : "e+";
  if (exponent < 10)
    text += '0';
  return text + std::to_string(exponent);
}

// Whole numbers print every digit of the value itself, as exact as the real holds them.
std::string fixed(const Decimal& decimal, double magnitude) {
  const int count = static_cast<int>(decimal.digits.size());
  if (decimal.exponent >= count - 1) {
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", magnitude);
    return text;
  }
  if (decimal.exponent >= 0) {
    const auto point = static_cast<std::size_t>(decimal.exponent + 1);
    return decimal.digits.substr(0, point) + "." + decimal.digits.substr(point);
  }
  return "0." + std::string(static_cast<std::size_t>(-decimal.exponent - 1), '0') + decimal.digits;
}

template <typename Real>
std::string shortest(Real value) {
  const std::string sign = std::signbit(value) ? "-" : "";
  if (std::isnan(value))
    return sign + "nan";
  if (std::isinf(value))
    return sign + "inf";
  if (value == 0)
    return sign + "0";
  const Real magnitude = std::fabs(value);
  const Decimal decimal = shortestDigits(magnitude);
  const std::string inFixed = fixed(decimal, static_cast<double>(magnitude));
  const std::string inScientific = scientific(decimal);
  return sign + (inFixed.size() <= inScientific.size() ? inFixed : inScientific);
}

#if defined(__cpp_lib_to_chars)
template <typename Real>
std::string libraryText(Real value) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}
#endif

}  // namespace

// The library's own where it has one: some C libraries' printf is not exact to the last digit.
std::string shortestText(double value) {
#if defined(__cpp_lib_to_chars)
  return libraryText(value);
#else
  return shortest(value);
#endif
}

std::string shortestText(float value) {
#if defined(__cpp_lib_to_chars)
  return libraryText(value);
#else
  return shortest(value);
#endif
}

std::string shortestTextFromPrintf(double value) {
  return shortest(value);
}

std::string shortestTextFromPrintf(float value) {
  return shortest(value);
}

}  // namespace zorabel
