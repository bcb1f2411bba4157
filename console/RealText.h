// RealText: a real number as the shortest text that reads back as the same number, written
// as std::to_chars writes it without a format (fixed or scientific, whichever is shorter).
// The program's own, so every C++ library prints the same text.
#pragma once

#include <string>

namespace zorabel {

std::string shortestText(double value);
std::string shortestText(float value);

}  // namespace zorabel
