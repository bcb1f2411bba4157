// ScreenWriter: the bytes that turn what the terminal shows into the next cell grid.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "console/Cell.h"
#include "hosts/terminal/ShortText.h"

namespace zorabel {

enum class ColourMode { none, eight, sixteen, direct };
enum class GlyphMode { utf8, ascii };

// What the writer may use on this terminal.
struct TerminalFeatures {
  ColourMode colours = ColourMode::sixteen;
  GlyphMode glyphs = GlyphMode::utf8;
  bool backColourErase = true;  // erasing fills with the current background
  bool deferredWrap = true;     // column 80 written, the wrap waits for the next character
  bool scrollRegion = true;     // a band of rows can scroll on its own
  bool scrollUpDown = true;     // CSI n S and CSI n T scroll that band
  bool repeatCharacter = true;  // CSI n b repeats the last character
  bool eraseCharacters = true;  // CSI n X erases n cells from the cursor on
  bool columnAddress = true;    // CSI n G
  bool rowAddress = true;       // CSI n d
  bool synchronizedOutput = false;
  friend bool operator==(const TerminalFeatures&, const TerminalFeatures&) = default;
};

// The terminal's current graphic rendition, in PC colour numbers.
struct Pen {
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  // Compared as bytes, at once: the writer compares pens for nearly every cell it writes.
  friend bool operator==(const Pen& a, const Pen& b) {
    return std::memcmp(&a, &b, sizeof(Pen)) == 0;
  }
};
static_assert(sizeof(Pen) == 5, "a pen has no padding, so its bytes compare as its fields");

// The terminal's size. The grid sits at its top left; anything more stays blank in the
// terminal's own colours.
struct TerminalSize {
  int rows = screenRows;
  int columns = screenColumns;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// What the writer knows of the terminal: its cells, cursor, pen and scrolling band.
struct ShownScreen {
  TerminalSize size;
  CellGrid cells{};
  std::array<std::bitset<screenColumns>, screenRows> stale{};  // set: must be written
  bool known = false;              // false: the next update clears and repaints everything
  std::optional<Position> cursor;  // column 81: column 80 written, the wrap still pending
  std::optional<Pen> pen;
  int regionTop = 1;
  int regionBottom = 0;  // 0: the whole terminal
  // Each row's hash as last worked out, where its cells have not changed since (bit r set),
  // so that rows that stay are not hashed again on every frame.
  std::array<std::uint64_t, screenRows> rowHashes{};
  std::uint32_t hashed = 0;
};

struct ScreenUpdate {
  std::string bytes;
  ShownScreen shown;
};

class ScreenWriter {
 public:
  explicit ScreenWriter(const TerminalFeatures& features);

  // The bytes that make the terminal show `next`, and what it shows afterwards. Writes only
  // what differs; rows that moved as a band are scrolled there, not written again.
  ScreenUpdate update(const ShownScreen& shown, const CellGrid& next) const;
  // The same in place, for a caller that updates every frame: `shown` becomes what the
  // terminal shows once `bytes` (replaced, its buffer reused) is written. Rows outside
  // `mayDiffer` (bit 0 for row 1) are taken to be as `shown` has them, where it knows them.
  void update(ShownScreen& shown, const CellGrid& next, std::string& bytes,
              std::uint32_t mayDiffer = allRows) const;

  // The whole grid for a screen that knows nothing of it (the normal screen at the end):
  // rows from the cursor down, one after the other, with line ends between them. A terminal
  // smaller than the grid shows its top left corner. From grid row `ownColoursFrom` on, the
  // blanks on black are left in the terminal's own colours, for what the shell writes there.
  std::string paintRows(const CellGrid& grid, TerminalSize size = {},
                        int ownColoursFrom = screenRows + 1) const;

  const TerminalFeatures& features() const { return features_; }
  std::string_view glyph(std::uint8_t code) const { return glyphs_[code].view(); }
  // The shortest SGR sequence from `from` (unknown: nothing assumed) to `to`.
  ShortText<63> renditionChange(const std::optional<Pen>& from, const Pen& to) const;
  // How an attribute shows on this terminal.
  const Pen& look(std::uint8_t attribute) const { return looks_[attribute]; }

  // Characters 0, 32 and 255 show nothing but their background.
  static bool isBlank(std::uint8_t character) {
    return character == 0 || character == ' ' || character == 255;
  }
  // Every attribute bit shows on a character, and a blank shows its background bits alone:
  // so two cells look the same only where their bytes are equal or both are blanks on one
  // background. Not so without colours, where colours show as bold and reverse.
  bool looksFollowBits() const { return features_.colours != ColourMode::none; }
  // What a cell shows on this terminal, as one number: equal numbers look the same.
  std::uint32_t cellKey(Cell cell) const {
    return isBlank(cell.character)
               ? blankKeys_[cell.attribute]
               : static_cast<std::uint32_t>(cell.character) << 12 | glyphKeys_[cell.attribute];
  }

 private:
  bool leftToTerminal(Cell cell) const {
    return isBlank(cell.character) && looks_[cell.attribute].background == 0 &&
           !looks_[cell.attribute].reverse;
  }
  std::string rowInOwnColours(const CellRow& row, TerminalSize size, std::optional<Pen>& pen) const;
  // The SGR parameters that set `to` from nothing, and those that change `from` to `to`.
  ShortText<63> resetParameters(const Pen& to) const;
  [[gnu::noinline, gnu::hot]] ShortText<63> stepParameters(const Pen& from, const Pen& to) const;

  TerminalFeatures features_;
  // A code page 437 glyph in UTF-8 is at most three bytes.
  using Glyph = ShortText<3>;
  std::array<Glyph, 256> glyphs_;
  // Looked up, not worked out: every cell of every frame is compared.
  std::array<Pen, 256> looks_{};
  std::array<std::uint32_t, 256> blankKeys_{};
  std::array<std::uint32_t, 256> glyphKeys_{};
  // Each colour's SGR parameter, the longest "38;2;170;170;170".
  using Parameter = ShortText<16>;
  std::array<Parameter, 16> foregroundParameters_{};
  std::array<Parameter, 8> backgroundParameters_{};
};

// The ASCII character that stands in for a code page 437 glyph where UTF-8 cannot be shown.
char asciiStandIn(std::uint8_t code);

}  // namespace zorabel
