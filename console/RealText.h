// RealText: a real number as the shortest text that reads back as the same number, written
// as std::to_chars writes it without a format (fixed or scientific, whichever is shorter),
// so that every build prints the same text, also with C++ libraries that lack that to_chars.
#pragma once

#include <string>

namespace zorabel {

std::string shortestText(double value);
std::string shortestText(float value);

// The same text worked out from the C library's printf and strtod: what shortestText gives
// where the C++ library has no floating-point to_chars.
std::string shortestTextFromPrintf(double value);
std::string shortestTextFromPrintf(float value);

}  // namespace zorabel
