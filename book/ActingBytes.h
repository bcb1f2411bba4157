// ActingBytes: the bytes of a record that act on the text screen instead of showing a glyph.
#pragma once

#include <cstdint>
#include <string_view>

namespace zorabel {

// Bytes that act on the text screen (bell, tab, line feed, home, clear, carriage return and
// the four cursor moves) in place of showing their glyph.
bool isActingByte(std::uint8_t byte);
// A short name of what an acting byte does, e.g. "tab".
std::string_view actingByteName(std::uint8_t byte);

}  // namespace zorabel
