// The VGA text-mode font: 256 code page 437 glyphs of 9x16 pixels, compiled in from a table
// that the build rasterises from the font file.
#pragma once

#include <array>
#include <cstdint>

namespace zorabel {

// One pixel row of a glyph: bit 8 is the leftmost of its nine columns, bit 0 the ninth.
using GlyphRow = std::uint16_t;
using Glyph = std::array<GlyphRow, 16>;
using VgaFont = std::array<Glyph, 256>;

// The ninth column already follows the adapter's rule: codes 0xC0-0xDF repeat the eighth
// column, every other code leaves it blank.
const VgaFont& vgaFont();

}  // namespace zorabel
