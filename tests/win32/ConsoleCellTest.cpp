// Cells as the console holds them: code page 437 glyphs as UTF-16, the PC's attribute bits.
#include <gtest/gtest.h>

#include "hosts/win32/ConsoleHost.h"

namespace zorabel {
namespace {

TEST(ConsoleCell, GlyphsAndAttributesAreThePcs) {
  const struct {
    Cell cell;
    wchar_t glyph;
    WORD attributes;
  } cases[] = {
      {{'A', 0x17}, L'A', FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | BACKGROUND_BLUE},
      {{0xDB, 0x0C}, L'\u2588', FOREGROUND_RED | FOREGROUND_INTENSITY},
      {{0x01, 0x70}, L'\u263A', BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE},
      {{0x82, 0x04}, L'\u00E9', FOREGROUND_RED},
      {{0x00, 0x07}, L' ', 0x07},
      // Blink would brighten the console's background: the background stays dim.
      {{'*', 0x9E},
       L'*',
       BACKGROUND_BLUE | FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY},
  };
  for (const auto& c : cases) {
    const CHAR_INFO info = consoleCell(c.cell);
    EXPECT_EQ(info.Char.UnicodeChar, c.glyph) << "code " << int(c.cell.character);
    EXPECT_EQ(info.Attributes, c.attributes) << "attribute " << int(c.cell.attribute);
  }
}

}  // namespace
}  // namespace zorabel
