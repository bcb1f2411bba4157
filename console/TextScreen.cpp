#include "console/TextScreen.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include "console/Failure.h"

namespace zorabel {

namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kHome = 11;
constexpr std::uint8_t kClear = 12;
constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kRight = 28;
constexpr std::uint8_t kLeft = 29;
constexpr std::uint8_t kUp = 30;
constexpr std::uint8_t kDown = 31;

// The codes below 32 that act, as bits of a mask: checking a byte costs one shift.
constexpr std::uint32_t actingBelowSpace =
    (1u << kBell) | (1u << kTab) | (1u << kLineFeed) | (1u << kHome) | (1u << kClear) |
    (1u << kReturn) | (1u << kRight) | (1u << kLeft) | (1u << kUp) | (1u << kDown);
static_assert(kDown < 32);

constexpr bool acts(std::uint8_t c) {
  return c < 32 && ((actingBelowSpace >> c) & 1u) != 0;
}

using Word = std::uint64_t;
constexpr Word everyByte(std::uint8_t value) {
  return Word{value} * 0x0101010101010101u;
}

// True when any of the word's eight bytes is below 32: the only bytes that may act.
constexpr bool hasByteBelowSpace(Word bytes) {
  return ((bytes - everyByte(32)) & ~bytes & everyByte(0x80)) != 0;
}

Word loadWord(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// How many characters from the start of `text` are glyphs; text is almost always all glyphs,
// so eight bytes are checked at once until a word may hold a code that acts.
std::size_t glyphRunLength(std::string_view text) {
  std::size_t at = 0;
  while (at + sizeof(Word) <= text.size() && !hasByteBelowSpace(loadWord(text.data() + at)))
    at += sizeof(Word);
  while (at < text.size() && !acts(static_cast<std::uint8_t>(text[at])))
    ++at;
  return at;
}

// Four characters spread to the character bytes of four cells, with `attributes` between.
Word fourCells(Word characters, Word attributes) {
  Word lanes = characters & 0xFFFFFFFFu;
  lanes = (lanes | (lanes << 16)) & 0x0000FFFF0000FFFFu;
  lanes = (lanes | (lanes << 8)) & 0x00FF00FF00FF00FFu;
  return lanes | attributes;
}

static_assert(sizeof(Cell) == 2 && offsetof(Cell, character) == 0 &&
              std::is_trivially_copyable_v<Cell>);

// The glyphs into consecutive cells of one row, each with `attribute`. On a little-endian
// machine a cell's character is the low byte of its 16 bits, so four cells are built in one
// word.
void writeGlyphs(std::string_view glyphs, std::uint8_t attribute, Cell* cells) {
  std::size_t at = 0;
  if constexpr (std::endian::native == std::endian::little) {
    const Word attributes = everyByte(attribute) & 0xFF00FF00FF00FF00u;
    for (; at + sizeof(Word) <= glyphs.size(); at += sizeof(Word)) {
      const Word characters = loadWord(glyphs.data() + at);
      const Word low = fourCells(characters, attributes);
      const Word high = fourCells(characters >> 32, attributes);
      std::memcpy(static_cast<void*>(cells + at), &low, sizeof low);
      std::memcpy(static_cast<void*>(cells + at + 4), &high, sizeof high);
    }
  }
  for (; at < glyphs.size(); ++at)
    cells[at] = Cell{static_cast<std::uint8_t>(glyphs[at]), attribute};
}

[[noreturn]] void refuse(std::string_view where) {
  throw Failure(FailureCode::illegalFunctionCall, where);
}

}  // namespace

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

void TextScreen::locate(int row, int column) {
  if (!(inViewport(row) || row == screenRows))
    refuse("locate");
  if (column < 1 || column > screenColumns)
    refuse("locate");
  frame_.cursor = {row, column};
  ++revision_;
}

void TextScreen::setColor(int foreground, std::optional<int> background) {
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

void TextScreen::printLine(std::string_view text) {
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

void TextScreen::writeItem(std::string_view text) {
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

std::size_t TextScreen::putPrintableRun(std::string_view text, std::size_t from) {
  // The common case, a run of glyphs within one row, written without the per-character rules.
  if (frame_.cursor.column > screenColumns)
    lineEnd();
  const int column = frame_.cursor.column;
  const std::string_view room = text.substr(from, screenColumns + 1 - column);
  const std::size_t length = glyphRunLength(room);
  writeGlyphs(room.substr(0, length), attribute(),
              &frame_.cells[frame_.cursor.row - 1][column - 1]);
  frame_.cursor.column = column + static_cast<int>(length);
  return from + length;
}

void TextScreen::writeCharacter(std::uint8_t c) {
  Position& cursor = frame_.cursor;
  const Viewport& view = frame_.viewport;
  switch (c) {
    case kBell:
      if (bell_)
        bell_();
      return;
    case kTab:
      do {
        putPrintable(' ');
      } while ((cursor.column - 1) % 8 != 0);
      return;
    case kLineFeed:
    case kReturn:
      lineEnd();
      return;
    case kHome:
      cursor = {view.top, 1};
      return;
    case kClear:
      for (int row = view.top; row <= view.bottom; ++row)
        blankRow(row);
      cursor = {view.top, 1};
      return;
    case kRight:
      if (cursor.column + 1 <= screenColumns) {
        ++cursor.column;
      } else if (inViewport(cursor.row) && cursor.row < view.bottom) {
        cursor = {cursor.row + 1, 1};
      }
      return;
    case kLeft:
      if (cursor.column - 1 >= 1) {
        --cursor.column;
      } else if (inViewport(cursor.row) && cursor.row > view.top) {
        cursor = {cursor.row - 1, screenColumns};
      }
      return;
    case kUp:
      if (inViewport(cursor.row) && cursor.row > view.top)
        --cursor.row;
      return;
    case kDown:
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
  at(frame_.cursor.row, frame_.cursor.column) = Cell{c, attribute()};
  ++frame_.cursor.column;
}

void TextScreen::lineEnd() {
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
  }
  blankRow(view.bottom);
}

}  // namespace zorabel
