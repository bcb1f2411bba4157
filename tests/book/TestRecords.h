// Records written out for the book suites: texts filled with blanks to 80 bytes.
#pragma once

#include <string>
#include <vector>

#include "book/BookFile.h"

namespace zorabel::testing {

// A record: `text` (code page 437 bytes) filled with blanks to 80 bytes.
inline std::string rec(const std::string& text) {
  return text + std::string(recordSize - text.size(), ' ');
}

inline std::string records(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& text : texts)
    out += rec(text);
  return out;
}

}  // namespace zorabel::testing
