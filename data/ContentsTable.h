// ContentsTable: the 125 contents rows built into the program, and their reader.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorabel {

inline constexpr int contentsEntries = 125;
inline constexpr int titleWidth = 80;

struct ContentsEntry {
  std::string title = std::string(titleWidth, ' ');  // always exactly 80 bytes
  std::int16_t startLine = 0;
};

class ContentsTable {
 public:
  // Entry `number`, 1 to 125 (0 exists and stays empty); any other index is a Failure 9.
  const ContentsEntry& entry(int number) const;
  ContentsEntry& entry(int number);

 private:
  std::array<ContentsEntry, contentsEntries + 1> entries_{};
};

// Reads 125 entries from contents item text: for each entry a quoted title item, then a
// line-number item. Raises Failure 2 (wrong form), 4 (too few items), 6 (number overflow).
ContentsTable parseContentsItems(std::string_view itemText);

}  // namespace zorabel
