/*
 * Turns code page 437 records into UTF-8 text, one line per record. unpackBook picks the records
 * in the range and passes each through unpackLine, which adds the optional number to what
 * recordText makes of the bytes.
 */
#include "book/BookUnpack.h"

#include <algorithm>
#include <cstdio>

#include "book/BookFile.h"
#include "console/Cp437.h"

namespace zorabel {

std::string recordText(std::string_view record) {
  std::string text;
  std::size_t shownLength = 0;  // bytes of `text` up to its last non-blank glyph
  for (const char c : record) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code == 0 || code == ' ') {
      text += ' ';
      continue;
    }
    appendUtf8(text, cp437ToUnicode(code));
    shownLength = text.size();
  }
  // Drops the blanks and NULs after the last glyph; a record without glyphs becomes empty.
  text.resize(shownLength);
  return text;
}

std::string unpackLine(std::int64_t number, std::string_view record, LineNumbers numbers) {
  std::string line;
  const std::string text = recordText(record);
  if (numbers == LineNumbers::on) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%5lld:", static_cast<long long>(number));
    line = prefix;
    if (!text.empty())
      line += ' ';
  }
  line += text;
  line += '\n';
  return line;
}

std::string unpackBook(std::string_view book, RecordRange range, LineNumbers numbers) {
  std::string out;
  // A partial last record counts as one: 81 bytes in 80-byte records give 2, and substr then
  // returns its single byte.
  const auto records = static_cast<std::int64_t>((book.size() + recordSize - 1) / recordSize);
  const std::int64_t last = std::min(range.last, records);
  for (std::int64_t n = std::max<std::int64_t>(range.first, 1); n <= last; ++n) {
    const auto offset = static_cast<std::size_t>(n - 1) * recordSize;
    out += unpackLine(n, book.substr(offset, recordSize), numbers);
  }
  return out;
}

}  // namespace zorabel
