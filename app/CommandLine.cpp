/*
 * Turns argv into views and makes arbitrary bytes printable. quoted walks its input from the
 * front: printableSequence measures the next character, which is copied whole, or reports 0, and
 * then appendEscape writes one byte as an escape. Each pass removes at least one byte, so the walk
 * ends.
 */
#include "app/CommandLine.h"

#include <array>

namespace zorabel {

namespace {

// The length of the UTF-8 sequence at the start of `text` that is a printable character, or
// 0 for a byte that must be escaped.
std::size_t printableSequence(std::string_view text) {
  // Plain char may be signed; unconverted, a byte such as 0xe2 would then be negative and fail the
  // range tests below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead >= 0x20 && lead < 0x7f)
    return 1;
  const std::size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                             : lead >= 0xe0 && lead <= 0xef ? 3
                             : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                            : 0;
  if (length == 0 || text.size() < length)
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80)
      return 0;
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8; U+0080 to U+009F are
  // the C1 controls.
  const bool c1Control = lead == 0xc2 && byte(1) < 0xa0;
  const bool overlongOrSurrogate =
      (lead == 0xe0 && byte(1) < 0xa0) || (lead == 0xed && byte(1) >= 0xa0) ||
      (lead == 0xf0 && byte(1) < 0x90) || (lead == 0xf4 && byte(1) >= 0x90);
  return c1Control || overlongOrSurrogate ? 0 : length;
}

void appendEscape(std::string& out, unsigned char byte) {
  static constexpr std::array<char, 16> digits{'0', '1', '2', '3', '4', '5', '6', '7',
                                               '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  switch (byte) {
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case 0x1b:
      out += "\\e";
      return;
    default:
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 15];
  }
}

}  // namespace

// The views point into argv's own strings, so they are valid only as long as those are. With argc
// 0 or 1 the result is empty.
std::vector<std::string_view> argumentsOf(int argc, char** argv) {
  std::vector<std::string_view> arguments;
  for (int i = 1; i < argc; ++i)
    arguments.emplace_back(argv[i]);
  return arguments;
}

std::string quoted(std::string_view text) {
  std::string out = "'";
  while (!text.empty()) {
    if (text[0] == '\'' || text[0] == '\\') {
      out += '\\';
      out += text[0];
      text.remove_prefix(1);
      continue;
    }
    const std::size_t length = printableSequence(text);
    if (length == 0) {
      // Only one byte goes, even when a longer sequence was rejected, and the next is judged
      // afresh: U+0085, the bytes c2 85, comes out as \xc2\x85.
      appendEscape(out, static_cast<unsigned char>(text[0]));
      text.remove_prefix(1);
      continue;
    }
    out += text.substr(0, length);
    text.remove_prefix(length);
  }
  return out + "'";
}

}  // namespace zorabel
