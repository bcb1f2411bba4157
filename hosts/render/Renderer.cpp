#include "hosts/render/Renderer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "hosts/render/VgaFont.h"

namespace zorabel {

namespace {

// One pixel as it lies in memory: red, green, blue, alpha.
using Pixel = std::uint32_t;

constexpr Pixel opaque(std::uint32_t rgb) {
  const std::array<std::uint8_t, 4> bytes = {static_cast<std::uint8_t>(rgb >> 16),
                                             static_cast<std::uint8_t>(rgb >> 8),
                                             static_cast<std::uint8_t>(rgb), 0xFF};
  // The compiler's own bit_cast: the web toolchain's library has no std::bit_cast.
  return __builtin_bit_cast(Pixel, bytes);
}

// The sixteen text colours of the colour adapter; 6 is brown, not dark yellow.
constexpr std::array<Pixel, 16> palette = {
    opaque(0x000000), opaque(0x0000AA), opaque(0x00AA00), opaque(0x00AAAA),
    opaque(0xAA0000), opaque(0xAA00AA), opaque(0xAA5500), opaque(0xAAAAAA),
    opaque(0x555555), opaque(0x5555FF), opaque(0x55FF55), opaque(0x55FFFF),
    opaque(0xFF5555), opaque(0xFF55FF), opaque(0xFFFF55), opaque(0xFFFFFF),
};

constexpr std::uint8_t blinkBit = 0x80;

struct CellLook {
  const Glyph* glyph;
  Pixel background;
  // Foreground XOR background: a set glyph bit flips the background into the foreground.
  Pixel flip;
};

CellLook lookOf(const Cell& cell, BlinkPhase phase, const VgaFont& font) {
  const Pixel background = palette[(cell.attribute >> 4) & 7];
  const bool hidden = phase == BlinkPhase::hidden && (cell.attribute & blinkBit) != 0;
  const Pixel foreground = hidden ? background : palette[cell.attribute & 15];
  return {&font[cell.character], background, foreground ^ background};
}

// For each of the 512 patterns of a glyph row, its nine pixels as all-ones (set) or zero
// masks, so a row is drawn without a branch or a shift per pixel.
using RowMasks = std::array<Pixel, glyphWidth>;
constexpr std::array<RowMasks, 512> makeRowMasks() {
  std::array<RowMasks, 512> masks{};
  for (unsigned bits = 0; bits < masks.size(); ++bits) {
    for (int column = 0; column < glyphWidth; ++column) {
      masks[bits][column] = ((bits >> (glyphWidth - 1 - column)) & 1u) != 0 ? ~Pixel{0} : 0;
    }
  }
  return masks;
}
constexpr std::array<RowMasks, 512> rowMasks = makeRowMasks();

using PixelLine = std::array<Pixel, pictureWidth>;

void drawGlyphRow(const CellLook& look, int glyphRow, Pixel* out) {
  const RowMasks& masks = rowMasks[(*look.glyph)[glyphRow] & 511u];
  for (int column = 0; column < glyphWidth; ++column) {
    out[column] = look.background ^ (look.flip & masks[column]);
  }
}

constexpr std::size_t bytesPerLine = sizeof(PixelLine);

void drawCellRow(const CellRow& row, int screenRow, BlinkPhase phase, Picture& picture) {
  const VgaFont& font = vgaFont();
  std::array<CellLook, screenColumns> looks;
  std::transform(row.begin(), row.end(), looks.begin(),
                 [&](const Cell& cell) { return lookOf(cell, phase, font); });
  std::uint8_t* const top = picture.rgba.data() + screenRow * glyphHeight * bytesPerLine;
  PixelLine line;
  for (int glyphRow = 0; glyphRow < glyphHeight; ++glyphRow) {
    for (int column = 0; column < screenColumns; ++column) {
      drawGlyphRow(looks[column], glyphRow, line.data() + column * glyphWidth);
    }
    std::memcpy(top + glyphRow * bytesPerLine, line.data(), bytesPerLine);
  }
}

}  // namespace

void renderCells(const CellGrid& cells, BlinkPhase phase, Picture& picture) {
  picture.rgba.resize(pictureHeight * bytesPerLine);
  for (int row = 0; row < screenRows; ++row) {
    drawCellRow(cells[row], row, phase, picture);
  }
}

void renderRow(const CellGrid& cells, int row, BlinkPhase phase, Picture& picture) {
  picture.rgba.resize(pictureHeight * bytesPerLine);
  drawCellRow(cells[static_cast<std::size_t>(row)], row, phase, picture);
}

BlinkPhase blinkPhaseAt(std::chrono::microseconds sinceStart) {
  const auto phases = sinceStart.count() < 0 ? 0 : sinceStart / blinkPhaseLength;
  return phases % 2 == 0 ? BlinkPhase::shown : BlinkPhase::hidden;
}

std::chrono::microseconds untilBlinkChange(std::chrono::microseconds sinceStart) {
  if (sinceStart.count() < 0) {
    return blinkPhaseLength - sinceStart;
  }
  return blinkPhaseLength - sinceStart % blinkPhaseLength;
}

bool anyCellBlinks(const CellGrid& cells) {
  return std::any_of(cells.begin(), cells.end(), [](const CellRow& row) {
    return std::any_of(row.begin(), row.end(),
                       [](const Cell& cell) { return (cell.attribute & blinkBit) != 0; });
  });
}

}  // namespace zorabel
