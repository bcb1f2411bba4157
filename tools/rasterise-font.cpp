// rasterise-font FONT.ttf OUTPUT.cpp: the 256 code page 437 glyphs of a 9x16 pixel font,
// rendered in monochrome at 16 px into a C++ table (the definition of vgaFont()).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/Cp437.h"

namespace {

constexpr int cellWidth = 9;
constexpr int cellHeight = 16;
constexpr int glyphCount = 256;

// One row of a glyph: bit 8 is the leftmost column, bit 0 the ninth.
using Rows = std::array<std::uint16_t, cellHeight>;

struct FontFile {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~FontFile() {
    if (face != nullptr) {
      FT_Done_Face(face);
    }
    if (library != nullptr) {
      FT_Done_FreeType(library);
    }
  }
};

bool openFont(const char* path, FontFile& font) {
  if (FT_Init_FreeType(&font.library) != 0) {
    std::cerr << "rasterise-font: FreeType does not start\n";
    return false;
  }
  if (FT_New_Face(font.library, path, 0, &font.face) != 0) {
    std::cerr << "rasterise-font: cannot open the font " << path << "\n";
    return false;
  }
  if (FT_Set_Pixel_Sizes(font.face, 0, cellHeight) != 0) {
    std::cerr << "rasterise-font: the font has no " << cellHeight << " px size\n";
    return false;
  }
  const FT_Size_Metrics& metrics = font.face->size->metrics;
  if ((metrics.ascender - metrics.descender) >> 6 != cellHeight) {
    std::cerr << "rasterise-font: the font's lines are not " << cellHeight << " px high\n";
    return false;
  }
  return true;
}

bool bitmapPixel(const FT_Bitmap& bitmap, int x, int y) {
  const unsigned char* row = bitmap.buffer + y * bitmap.pitch;
  return (row[x / 8] >> (7 - x % 8)) & 1;
}

// Places the rendered bitmap in the cell: the cell's top is the font's ascender above the
// baseline, so every glyph keeps its height in the cell as the font designed it.
Rows placeGlyph(const FT_Face face) {
  Rows rows{};
  const FT_GlyphSlot slot = face->glyph;
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  const int top = ascender - slot->bitmap_top;
  const int left = slot->bitmap_left;
  for (int y = 0; y < static_cast<int>(slot->bitmap.rows); ++y) {
    for (int x = 0; x < static_cast<int>(slot->bitmap.width); ++x) {
      const int cellX = left + x;
      const int cellY = top + y;
      if (cellX < 0 || cellX >= cellWidth || cellY < 0 || cellY >= cellHeight) {
        continue;
      }
      if (bitmapPixel(slot->bitmap, x, y)) {
        rows[cellY] |= static_cast<std::uint16_t>(1u << (cellWidth - 1 - cellX));
      }
    }
  }
  return rows;
}

std::optional<Rows> rasterise(FT_Face face, std::uint8_t code) {
  const char32_t unicode = zorabel::cp437ToUnicode(code);
  const FT_UInt index = FT_Get_Char_Index(face, unicode);
  if (index == 0) {
    std::cerr << "rasterise-font: the font has no glyph for code " << int{code} << " (U+"
              << std::hex << static_cast<unsigned>(unicode) << std::dec << ")\n";
    return std::nullopt;
  }
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0 ||
      face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
    std::cerr << "rasterise-font: code " << int{code} << " does not render in monochrome\n";
    return std::nullopt;
  }
  if (face->glyph->advance.x >> 6 != cellWidth) {
    std::cerr << "rasterise-font: code " << int{code} << " is not " << cellWidth
              << " px wide: not a 9x16 font\n";
    return std::nullopt;
  }
  return placeGlyph(face);
}

// The adapter's ninth column: the line-drawing codes 0xC0-0xDF repeat the eighth column so
// that box lines join; every other code leaves it blank.
Rows withNinthColumnRule(std::uint8_t code, Rows rows) {
  const bool repeats = code >= 0xC0 && code <= 0xDF;
  for (auto& row : rows) {
    row = static_cast<std::uint16_t>(row & ~1u);
    if (repeats && (row & 2u) != 0) {
      row |= 1u;
    }
  }
  return rows;
}

std::string tableSource(const std::vector<Rows>& glyphs) {
  std::ostringstream out;
  out << "// Made by tools/rasterise-font.cpp; do not edit.\n"
      << "#include \"hosts/render/VgaFont.h\"\n\n"
      << "namespace zorabel {\n\n"
      << "const VgaFont& vgaFont() {\n"
      << "  static constexpr VgaFont font = {{\n";
  for (std::size_t code = 0; code < glyphs.size(); ++code) {
    out << "      {{";
    for (int y = 0; y < cellHeight; ++y) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%03X", static_cast<unsigned>(glyphs[code][y]));
      out << (y == 0 ? "" : ", ") << hex;
    }
    out << "}},  // " << code << "\n";
  }
  out << "  }};\n"
      << "  return font;\n"
      << "}\n\n"
      << "}  // namespace zorabel\n";
  return out.str();
}

bool writeIfChanged(const char* path, const std::string& text) {
  std::ifstream existing(path, std::ios::binary);
  std::ostringstream old;
  old << existing.rdbuf();
  if (existing && old.str() == text) {
    return true;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: rasterise-font FONT.ttf OUTPUT.cpp\n";
    return 2;
  }
  FontFile font;
  if (!openFont(argv[1], font)) {
    return 1;
  }
  std::vector<Rows> glyphs;
  int ruleCorrections = 0;
  for (int code = 0; code < glyphCount; ++code) {
    const auto rows = rasterise(font.face, static_cast<std::uint8_t>(code));
    if (!rows) {
      return 1;
    }
    const Rows ruled = withNinthColumnRule(static_cast<std::uint8_t>(code), *rows);
    ruleCorrections += ruled != *rows ? 1 : 0;
    glyphs.push_back(ruled);
  }
  if (ruleCorrections > 0) {
    std::cout << "rasterise-font: ninth column set by the adapter's rule in " << ruleCorrections
              << " glyphs\n";
  }
  if (!writeIfChanged(argv[2], tableSource(glyphs))) {
    std::cerr << "rasterise-font: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
