/*
 * Makes a name fit for a message by reading it one UTF-8 character at a time. utf8Length measures
 * and checks the next character, mustBeWrittenOut picks those that would act on the terminal, and
 * the append functions write them as visible escapes; other characters pass unchanged, apart from
 * the doubled backslash.
 */
#include "programs/QuotedName.h"

#include <cstdint>
#include <cstdio>

namespace zorabel {

namespace {

// The length of the valid UTF-8 character at the start of `text`, and its value; 0 when the
// bytes there are no valid UTF-8.
std::size_t utf8Length(std::string_view text, char32_t& value) {
  // Reads the first byte unchecked, so text must not be empty; escapedName's loop sees to that.
  const auto lead = static_cast<std::uint8_t>(text[0]);
  std::size_t length;
  char32_t least;
  if (lead < 0x80) {
    value = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length)
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80)
      return 0;
    value = (value << 6) | (next & 0x3F);
  }
  // Refuses a character spelt in more bytes than it needs, as well as surrogates and values past
  // Unicode's end: C0 80 gives 0, below the 0x80 that two bytes must reach.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return 0;
  return length;
}

// Characters that move the cursor, start a terminal command, or turn the text around.
bool mustBeWrittenOut(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

void appendHex(std::string& out, std::string_view bytes) {
  for (const char byte : bytes) {
    char text[8];
    // Through uint8_t first: a negative char would otherwise widen to ffffffxx and print more than
    // two digits.
    std::snprintf(text, sizeof text, "\\x%02x",
                  static_cast<unsigned>(static_cast<std::uint8_t>(byte)));
    out += text;
  }
}

void appendControl(std::string& out, std::string_view bytes, char32_t c) {
  switch (c) {
    case 0x1B:
      out += "\\e";
      return;
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\v':
      out += "\\v";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      // U+202E, for instance, comes out as its three bytes, \xe2\x80\xae.
      appendHex(out, bytes);
  }
}

}  // namespace

std::string escapedName(std::string_view name) {
  std::string out;
  while (!name.empty()) {
    char32_t c = 0;
    const std::size_t length = utf8Length(name, c);
    if (length == 0) {
      // Only one byte is given up, so a valid character right after a stray byte is still
      // recognised.
      appendHex(out, name.substr(0, 1));
      name.remove_prefix(1);
      continue;
    }
    const std::string_view bytes = name.substr(0, length);
    if (c == '\\') {
      out += "\\\\";
    } else if (mustBeWrittenOut(c)) {
      appendControl(out, bytes, c);
    } else {
      out += bytes;
    }
    name.remove_prefix(length);
  }
  return out;
}

std::string quotedName(std::string_view name) {
  // Appended, not `"'" + ...`: g++ 12 at -O3 warns falsely (-Wrestrict) on that form.
  std::string quoted = "'";
  quoted += escapedName(name);
  quoted += '\'';
  return quoted;
}

}  // namespace zorabel
