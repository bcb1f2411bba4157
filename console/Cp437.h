// Code page 437: the glyph of every character code, as Unicode, and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorabel {

// The glyph the PC shows for `code`; codes 0 to 31 and 127 have glyphs too (0 shows blank,
// given here as U+0020 so that it can be printed).
char32_t cp437ToUnicode(std::uint8_t code);

// The code whose glyph is `c`, if code page 437 has one. Control characters U+0000-U+001F
// and U+007F map to themselves.
std::optional<std::uint8_t> unicodeToCp437(char32_t c);

// `c` in UTF-8 at `out`, which has room for four bytes; the bytes written.
std::size_t encodeUtf8(char32_t c, char* out);
void appendUtf8(std::string& out, char32_t c);

// The character UTF-8 text starts with and the bytes it takes; nothing for a malformed or cut
// start.
struct Utf8Character {
  char32_t character = 0;
  std::size_t length = 0;
};
std::optional<Utf8Character> firstUtf8Character(std::string_view utf8);

// The glyph of `code` as UTF-8.
std::string cp437ToUtf8(std::uint8_t code);

}  // namespace zorabel
