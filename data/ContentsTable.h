// ContentsTable: the 125 contents rows built into the program, and their reader.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/Failure.h"

namespace zorabel {

inline constexpr int contentsEntries = 125;
inline constexpr int titleWidth = 80;
// The first lines the page view can open a section at: its first page and its last.
inline constexpr int firstOpeningLine = 213;
inline constexpr int lastOpeningLine = 10282;

// A row's text, always exactly 80 bytes, held in place: the table is one block with no
// allocation of its own, so it is filled, copied and read without touching the heap.
class FixedTitle {
 public:
  FixedTitle() { bytes_.fill(' '); }
  // The first 80 bytes of `text`, filled on the right with spaces.
  explicit FixedTitle(std::string_view text) {
    const std::size_t kept = std::min(text.size(), bytes_.size());
    std::copy_n(text.begin(), kept, bytes_.begin());
    std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(kept), bytes_.end(), ' ');
  }

  std::string_view view() const { return {bytes_.data(), bytes_.size()}; }
  operator std::string_view() const { return view(); }
  static constexpr std::size_t size() { return titleWidth; }
  friend bool operator==(const FixedTitle& title, std::string_view text) {
    return title.view() == text;
  }

 private:
  std::array<char, titleWidth> bytes_;
};

struct ContentsEntry {
  FixedTitle title;
  std::int16_t startLine = 0;
};

class ContentsTable {
 public:
  // Entry `number`, 1 to 125 (0 exists and stays empty); any other index is a Failure 9.
  const ContentsEntry& entry(int number) const;
  ContentsEntry& entry(int number);

  // How many entries are filled, from 1: 125 for the built-in data, 1 to 125 from a file.
  int count() const { return count_; }
  void setCount(int count) { count_ = count; }

 private:
  std::array<ContentsEntry, contentsEntries + 1> entries_{};
  int count_ = contentsEntries;
};

// Reads 125 entries from contents item text: for each entry a quoted title item, then a
// line-number item. Raises Failure 2 (wrong form), 4 (too few items), 6 (number overflow).
ContentsTable parseContentsItems(std::string_view itemText);
// The same into `table`, in place.
void parseContentsItems(std::string_view itemText, ContentsTable& table);

// Item text that cannot be read as a contents: the line (from 1) and what is wrong there.
class ContentsError : public std::runtime_error {
 public:
  ContentsError(FailureCode code, std::size_t line, const std::string& what)
      : std::runtime_error(what), code_(code), line_(line) {}
  FailureCode code() const { return code_; }
  std::size_t line() const { return line_; }

 private:
  FailureCode code_;
  std::size_t line_;
};

struct ContentsFileTable {
  ContentsTable table;
  std::vector<int> cutTitles;  // the entries whose title was longer than 80 and was cut
};

// Reads the items of a contents file, in code page 437, by the same rules: 1 to 125 entries
// up to the end of the text, each line number from 213 to 10282. Throws ContentsError.
ContentsFileTable parseContentsFileItems(std::string_view itemText);

}  // namespace zorabel
