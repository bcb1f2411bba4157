// BookUnpack: book records as the text the reader shows, a line each.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace zorabel {

// One record as the reader shows it, in UTF-8: code page 437 glyphs, NUL bytes (and the fill
// of a short record) blank, trailing blanks dropped. `record` may be shorter than 80 bytes.
std::string recordText(std::string_view record);

struct RecordRange {
  std::int64_t first = 1;
  std::int64_t last = std::numeric_limits<std::int64_t>::max();
};
enum class LineNumbers { off, on };

// One output line for record `number`, ending with a line feed; with LineNumbers::on the
// record number comes first, right-aligned in 5 columns, then ": " (": " without the blank
// when the record reads blank).
std::string unpackLine(std::int64_t number, std::string_view record, LineNumbers numbers);
// Every record of `book` inside `range`, one line each.
std::string unpackBook(std::string_view book, RecordRange range = {},
                       LineNumbers numbers = LineNumbers::off);

}  // namespace zorabel
