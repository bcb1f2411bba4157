#include "console/TextScreen.h"

#include <cstddef>
#include <string>
#include <type_traits>

#include "console/Failure.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorabel {

namespace {

constexpr std::uint8_t bellCode = 7;
constexpr std::uint8_t tabCode = 9;
constexpr std::uint8_t lineFeedCode = 10;
constexpr std::uint8_t homeCode = 11;
constexpr std::uint8_t clearCode = 12;
constexpr std::uint8_t returnCode = 13;
constexpr std::uint8_t rightCode = 28;
constexpr std::uint8_t leftCode = 29;
constexpr std::uint8_t upCode = 30;
constexpr std::uint8_t downCode = 31;

// The codes below 32 that act, as bits of a mask: checking a byte costs one shift.
constexpr std::uint32_t actingBelowSpace =
    (1u << bellCode) | (1u << tabCode) | (1u << lineFeedCode) | (1u << homeCode) |
    (1u << clearCode) | (1u << returnCode) | (1u << rightCode) | (1u << leftCode) | (1u << upCode) |
    (1u << downCode);
static_assert(downCode < 32);

constexpr bool acts(std::uint8_t c) {
  return c < 32 && ((actingBelowSpace >> c) & 1u) != 0;
}

static_assert(sizeof(Cell) == 2 && offsetof(Cell, character) == 0 &&
              std::is_trivially_copyable_v<Cell>);

#if defined(__SSE2__)
// Sixteen characters at a time, where the processor has 16-byte vectors (every x86-64).
constexpr std::size_t block = 16;

__m128i loadBlock(const char* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// True when any of the block's bytes is below 32: the only bytes that may act.
bool hasByteBelowSpace(__m128i bytes) {
  const __m128i shortfall = _mm_subs_epu8(_mm_set1_epi8(32), bytes);  // 0 for 32 and above
  return _mm_movemask_epi8(_mm_cmpeq_epi8(shortfall, _mm_setzero_si128())) != 0xFFFF;
}

std::size_t glyphBlocksLength(std::string_view text) {
  std::size_t at = 0;
  while (at + block <= text.size() && !hasByteBelowSpace(loadBlock(text.data() + at)))
    at += block;
  return at;
}

// Whole blocks of glyphs into cells: a cell is its character byte, then its attribute byte.
// Sets `changed` when a cell written differs from what it held.
std::size_t writeGlyphBlocks(std::string_view glyphs, std::uint8_t attribute, Cell* cells,
                             bool& changed) {
  const __m128i attributes = _mm_set1_epi8(static_cast<char>(attribute));
  __m128i differences = _mm_setzero_si128();
  std::size_t at = 0;
  for (; at + block <= glyphs.size(); at += block) {
    const __m128i characters = loadBlock(glyphs.data() + at);
    auto* out = reinterpret_cast<__m128i*>(cells + at);
    const __m128i low = _mm_unpacklo_epi8(characters, attributes);
    const __m128i high = _mm_unpackhi_epi8(characters, attributes);
    differences = _mm_or_si128(differences, _mm_xor_si128(low, _mm_loadu_si128(out)));
    differences = _mm_or_si128(differences, _mm_xor_si128(high, _mm_loadu_si128(out + 1)));
    _mm_storeu_si128(out, low);
    _mm_storeu_si128(out + 1, high);
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(differences, _mm_setzero_si128())) != 0xFFFF)
    changed = true;
  return at;
}
#else
std::size_t glyphBlocksLength(std::string_view) {
  return 0;
}
std::size_t writeGlyphBlocks(std::string_view, std::uint8_t, Cell*, bool&) {
  return 0;
}
#endif

// How many characters from the start of `text` are glyphs.
std::size_t glyphRunLength(std::string_view text) {
  std::size_t at = glyphBlocksLength(text);
  while (at < text.size() && !acts(static_cast<std::uint8_t>(text[at])))
    ++at;
  return at;
}

// The glyphs into consecutive cells of one row, each with `attribute`; whether any cell
// now holds something else than before.
bool writeGlyphs(std::string_view glyphs, std::uint8_t attribute, Cell* cells) {
  bool changed = false;
  for (std::size_t at = writeGlyphBlocks(glyphs, attribute, cells, changed); at < glyphs.size();
       ++at) {
    const Cell cell{static_cast<std::uint8_t>(glyphs[at]), attribute};
    changed = changed || cells[at] != cell;
    cells[at] = cell;
  }
  return changed;
}

[[noreturn]] void refuse(std::string_view where) {
  throw Failure(FailureCode::illegalFunctionCall, where);
}

}  // namespace

bool writesInPlace(std::string_view text) {
  return glyphRunLength(text) == text.size();
}

TextScreen::TextScreen(std::function<void()> bell) : bell_(std::move(bell)) {}

std::uint8_t TextScreen::attribute() const {
  int attribute = (background_ & 7) * 16 + (foreground_ & 15);
  if (foreground_ >= 16)
    attribute += 128;
  return static_cast<std::uint8_t>(attribute);
}

bool TextScreen::inViewport(int row) const {
  return row >= frame_.viewport.top && row <= frame_.viewport.bottom;
}

void TextScreen::blankRow(int row) {
  const Cell blank{' ', attribute()};
  frame_.cells[row - 1].fill(blank);
  rowChanged(row);
}

void TextScreen::clearViewport() {
  for (int row = frame_.viewport.top; row <= frame_.viewport.bottom; ++row)
    blankRow(row);
  frame_.cursor = {frame_.viewport.top, 1};
  ++revision_;
}

void TextScreen::clearScreen() {
  clearViewport();
  blankRow(screenRows);
}

void TextScreen::setViewport(int top, int bottom) {
  if (top < 1 || top > bottom || bottom > screenRows)
    refuse("setViewport");
  frame_.viewport = {top, bottom};
  frame_.cursor = {top, 1};
  ++revision_;
}

void TextScreen::resetViewport() {
  frame_.viewport = {1, screenRows};
  frame_.cursor = {1, 1};
  ++revision_;
}

// The writing every redraw does is marked hot: the linker keeps hot code together, on few
// pages.
[[gnu::hot]] void TextScreen::locate(int row, int column) {
  if (!(inViewport(row) || row == screenRows))
    refuse("locate");
  if (column < 1 || column > screenColumns)
    refuse("locate");
  frame_.cursor = {row, column};
  ++revision_;
}

[[gnu::hot]] void TextScreen::setColor(int foreground, std::optional<int> background) {
  if (foreground < 0 || foreground > 31)
    refuse("setColor");
  if (background && (*background < 0 || *background > 15))
    refuse("setColor");
  foreground_ = foreground;
  if (background)
    background_ = *background;
}

void TextScreen::print(std::string_view text) {
  writeItem(text);
  ++revision_;
}

[[gnu::hot]] void TextScreen::printLine(std::string_view text) {
  writeItem(text);
  lineEnd();
  ++revision_;
}

void TextScreen::printNumber(std::int16_t value) {
  // A sign position (space or minus), the digits, one trailing space.
  const int magnitude = value < 0 ? -static_cast<int>(value) : value;
  std::string item = value < 0 ? "-" : " ";
  item += std::to_string(magnitude);
  item += ' ';
  print(item);
}

[[gnu::hot]] void TextScreen::writeItem(std::string_view text) {
  // The fit rule: an item that does not fit in the rest of the row starts on the next one,
  // unless the cursor is already at column 1.
  const int room = screenColumns + 1 - frame_.cursor.column;
  if (static_cast<long long>(text.size()) > room && frame_.cursor.column != 1)
    lineEnd();
  std::size_t next = 0;
  while (next < text.size()) {
    const auto c = static_cast<std::uint8_t>(text[next]);
    if (acts(c)) {
      writeCharacter(c);
      ++next;
    } else {
      next = putPrintableRun(text, next);
    }
  }
}

[[gnu::hot]] std::size_t TextScreen::putPrintableRun(std::string_view text, std::size_t from) {
  // The common case, a run of glyphs within one row, written without the per-character rules.
  if (frame_.cursor.column > screenColumns)
    lineEnd();
  const int column = frame_.cursor.column;
  const std::string_view room = text.substr(from, screenColumns + 1 - column);
  const std::size_t length = glyphRunLength(room);
  if (writeGlyphs(room.substr(0, length), attribute(),
                  &frame_.cells[frame_.cursor.row - 1][column - 1]))
    rowChanged(frame_.cursor.row);
  frame_.cursor.column = column + static_cast<int>(length);
  return from + length;
}

void TextScreen::writeCharacter(std::uint8_t c) {
  Position& cursor = frame_.cursor;
  const Viewport& view = frame_.viewport;
  switch (c) {
    case bellCode:
      if (bell_)
        bell_();
      return;
    case tabCode:
      do {
        putPrintable(' ');
      } while ((cursor.column - 1) % 8 != 0);
      return;
    case lineFeedCode:
    case returnCode:
      lineEnd();
      return;
    case homeCode:
      cursor = {view.top, 1};
      return;
    case clearCode:
      for (int row = view.top; row <= view.bottom; ++row)
        blankRow(row);
      cursor = {view.top, 1};
      return;
    case rightCode:
      if (cursor.column + 1 <= screenColumns) {
        ++cursor.column;
      } else if (inViewport(cursor.row) && cursor.row < view.bottom) {
        cursor = {cursor.row + 1, 1};
      }
      return;
    case leftCode:
      if (cursor.column - 1 >= 1) {
        --cursor.column;
      } else if (inViewport(cursor.row) && cursor.row > view.top) {
        cursor = {cursor.row - 1, screenColumns};
      }
      return;
    case upCode:
      if (inViewport(cursor.row) && cursor.row > view.top)
        --cursor.row;
      return;
    case downCode:
      if (inViewport(cursor.row) && cursor.row < view.bottom)
        ++cursor.row;
      return;
    default:
      putPrintable(c);
  }
}

void TextScreen::putPrintable(std::uint8_t c) {
  // The move past the right edge is made by the next character, never by the write into
  // column 80 itself.
  if (frame_.cursor.column > screenColumns)
    lineEnd();
  Cell& cell = at(frame_.cursor.row, frame_.cursor.column);
  const Cell written{c, attribute()};
  if (cell != written) {
    cell = written;
    rowChanged(frame_.cursor.row);
  }
  ++frame_.cursor.column;
}

[[gnu::hot]] void TextScreen::lineEnd() {
  Position& cursor = frame_.cursor;
  cursor.column = 1;
  if (cursor.row == screenRows)
    cursor.row = frame_.viewport.bottom;
  if (cursor.row == frame_.viewport.bottom) {
    scrollUp();
  } else {
    ++cursor.row;
  }
}

void TextScreen::scrollUp() {
  const Viewport& view = frame_.viewport;
  for (int row = view.top; row < view.bottom; ++row) {
    frame_.cells[row - 1] = frame_.cells[row];
    rowChanged(row);
  }
  blankRow(view.bottom);
}

}  // namespace zorabel
