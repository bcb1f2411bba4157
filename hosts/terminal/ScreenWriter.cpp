#include "hosts/terminal/ScreenWriter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "console/Cp437.h"
#include "hosts/terminal/ShortText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorabel {

// An update runs once a key, its code not in the processor's caches: it costs by the lines and
// pages of code it runs more than by its instructions. So the code that common updates run is
// marked hot, and the linker keeps it together; what runs rarely is marked cold, out of the
// way. Helpers that several places call are kept out of line, so that one copy serves them all.
namespace {

constexpr char csi[] = "\x1b[";
// PC colour numbers 0-7 in the order of the terminal's colour numbers.
constexpr std::array<int, 8> terminalColourOf = {0, 4, 2, 6, 1, 5, 3, 7};
// The CGA palette, for terminals that take exact colours.
constexpr std::array<std::uint32_t, 16> cgaColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

bool isBlank(std::uint8_t character) {
  return ScreenWriter::isBlank(character);
}

// How a cell's attribute shows on this terminal.
Pen lookOf(Cell cell, ColourMode mode) {
  const auto foreground = static_cast<std::uint8_t>(cell.attribute & 15);
  const auto background = static_cast<std::uint8_t>((cell.attribute >> 4) & 7);
  const bool blink = (cell.attribute & 128) != 0;
  switch (mode) {
    case ColourMode::none:
      return {0, 0, (foreground & 8) != 0, blink, background != 0};
    case ColourMode::eight:
      return {static_cast<std::uint8_t>(foreground & 7), background, (foreground & 8) != 0, blink,
              false};
    default:
      return {foreground, background, false, blink, false};
  }
}

// What a cell shows, as one number: equal numbers look the same. A blank shows only its
// background.
std::uint32_t visualKey(std::uint8_t character, const Pen& look) {
  if (isBlank(character))
    return 0x100000u | look.background << 1 | (look.reverse ? 1u : 0u);
  return static_cast<std::uint32_t>(character) << 12 | look.foreground | look.background << 4 |
         (look.bold ? 1u << 7 : 0u) | (look.blink ? 1u << 8 : 0u) | (look.reverse ? 1u << 9 : 0u);
}

// Counted here: std::popcount is a library call on machines without a popcount instruction.
int bitCount(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555ull;
  bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
  bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0full;
  return static_cast<int>((bits * 0x0101010101010101ull) >> 56);
}

// Columns of a row, one bit each: bit 0 is column 1.
class Columns {
 public:
  bool test(int index) const { return (words_[index >> 6] >> (index & 63) & 1) != 0; }
  void set(int index) { words_[index >> 6] |= std::uint64_t{1} << (index & 63); }
  // Sets the 16 columns from `first` (a multiple of 16) as the bits of `bits` say.
  void setSixteen(int first, std::uint32_t bits) {
    words_[first >> 6] |= std::uint64_t{bits} << (first & 63);
  }
  int count() const { return bitCount(words_[0]) + bitCount(words_[1]); }
  // The first set index at or after `from`; -1 when there is none.
  int firstFrom(int from) const {
    for (int word = from >> 6; word < 2; ++word) {
      const int shift = word == from >> 6 ? (from & 63) : 0;
      const std::uint64_t bits = words_[word] >> shift << shift;
      if (bits != 0)
        return word * 64 + std::countr_zero(bits);
    }
    return -1;
  }
  // The last set index; -1 when there is none.
  int last() const {
    if (words_[1] != 0)
      return 127 - std::countl_zero(words_[1]);
    return words_[0] != 0 ? 63 - std::countl_zero(words_[0]) : -1;
  }

 private:
  std::array<std::uint64_t, 2> words_{};
};
static_assert(screenColumns <= 128 && screenColumns % 16 == 0);

// The cells of a row that must be written, and how many.
struct RowChange {
  Columns mask;
  int count = 0;
  bool identical = false;  // the shown row has the same bytes and nothing stale
};

constexpr int cellsPerWord = sizeof(std::uint64_t) / sizeof(Cell);
static_assert(sizeof(CellRow) == screenColumns * sizeof(Cell) && screenColumns % cellsPerWord == 0);
static_assert(sizeof(Cell) == sizeof(std::uint16_t) && cellsPerWord == 4);

std::uint64_t wordAt(const CellRow& row, int column) {
  std::uint64_t word;
  std::memcpy(&word, row.data() + column, sizeof word);
  return word;
}

// Of 16 cells from `first`, those whose bytes differ (bit i: cell first + i), and among them
// those that may still look the same: a blank never looks like a character, nor one
// character like another, so only equal characters and two blanks need a closer look.
struct SixteenCells {
  std::uint32_t differ = 0;
  std::uint32_t unsure = 0;
  // Both blanks, on the same background, not the same bytes: worked out only when asked for.
  std::uint32_t blanksAlike = 0;
};

#if defined(__SSE2__)
// The characters of 16 cells, one byte each: a cell is a 16-bit lane, its character the low byte.
__m128i charactersOf(__m128i firstEight, __m128i lastEight) {
  const __m128i low = _mm_set1_epi16(0xff);
  return _mm_packus_epi16(_mm_and_si128(firstEight, low), _mm_and_si128(lastEight, low));
}

// The attributes of 16 cells, one byte each: the high byte of each lane.
__m128i attributesOf(__m128i firstEight, __m128i lastEight) {
  return _mm_packus_epi16(_mm_srli_epi16(firstEight, 8), _mm_srli_epi16(lastEight, 8));
}

// Characters 0 and 32 are those that clearing bit 5 makes 0.
__m128i blankBytes(__m128i characters) {
  return _mm_or_si128(
      _mm_cmpeq_epi8(_mm_and_si128(characters, _mm_set1_epi8(static_cast<char>(0xdf))),
                     _mm_setzero_si128()),
      _mm_cmpeq_epi8(characters, _mm_set1_epi8(static_cast<char>(0xff))));
}

template <bool withBackgrounds>
SixteenCells compareSixteen(const Cell* a, const Cell* b) {
  const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 8));
  const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 8));
  const auto same = static_cast<std::uint32_t>(
      _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a0, b0), _mm_cmpeq_epi16(a1, b1))));
  if (same == 0xffff)
    return {};
  const __m128i charactersA = charactersOf(a0, a1);
  const __m128i charactersB = charactersOf(b0, b1);
  const __m128i bothBlank = _mm_and_si128(blankBytes(charactersA), blankBytes(charactersB));
  const __m128i unsure = _mm_or_si128(_mm_cmpeq_epi8(charactersA, charactersB), bothBlank);
  const std::uint32_t differ = ~same & 0xffff;
  SixteenCells cells{differ, differ & static_cast<std::uint32_t>(_mm_movemask_epi8(unsure))};
  if constexpr (withBackgrounds) {
    const __m128i background = _mm_set1_epi8(0x70);
    const __m128i sameBackground = _mm_cmpeq_epi8(_mm_and_si128(attributesOf(a0, a1), background),
                                                  _mm_and_si128(attributesOf(b0, b1), background));
    cells.blanksAlike = differ & static_cast<std::uint32_t>(
                                     _mm_movemask_epi8(_mm_and_si128(bothBlank, sameBackground)));
  }
  return cells;
}
#else
template <bool withBackgrounds>
SixteenCells compareSixteen(const Cell* a, const Cell* b) {
  SixteenCells result;
  for (int i = 0; i < 16; ++i) {
    if (a[i] == b[i])
      continue;
    result.differ |= 1u << i;
    const bool bothBlank =
        ScreenWriter::isBlank(a[i].character) && ScreenWriter::isBlank(b[i].character);
    if (a[i].character == b[i].character || bothBlank)
      result.unsure |= 1u << i;
    if (withBackgrounds && bothBlank && ((a[i].attribute ^ b[i].attribute) & 0x70) == 0)
      result.blanksAlike |= 1u << i;
  }
  return result;
}
#endif

// Drops from `differ` the unsure cells that look the same after all.
std::uint32_t lookDifferent(SixteenCells cells, const Cell* a, const Cell* b,
                            const ScreenWriter& writer) {
  if (writer.looksFollowBits())
    return cells.differ & ~cells.blanksAlike;
  for (std::uint32_t unsure = cells.unsure; unsure != 0; unsure &= unsure - 1) {
    const int i = std::countr_zero(unsure);
    if (writer.cellKey(a[i]) == writer.cellKey(b[i]))
      cells.differ &= ~(1u << i);
  }
  return cells.differ;
}

RowChange differences(const CellRow& shown, const std::bitset<screenColumns>& stale,
                      const CellRow& next, const ScreenWriter& writer) {
  RowChange change;
  for (int first = 0; first < screenColumns; first += 16) {
    const SixteenCells cells = compareSixteen<true>(shown.data() + first, next.data() + first);
    if (cells.differ != 0)
      change.mask.setSixteen(
          first, lookDifferent(cells, shown.data() + first, next.data() + first, writer));
  }
  if (stale.any()) {
    for (int c = 0; c < screenColumns; ++c) {
      if (stale.test(static_cast<std::size_t>(c)))
        change.mask.set(c);
    }
  }
  change.count = change.mask.count();
  return change;
}

// Rows that moved are found by their bytes: the browser moves rows, it does not repaint them.
// A collision costs bytes only: the rows are still compared cell by cell when painted.
// Out of line: a row is hashed from several places.
[[gnu::noinline, gnu::hot]] std::uint64_t rowHash(const CellRow& row) {
  std::uint64_t hash = 14695981039346656037ull;
  for (int column = 0; column < screenColumns; column += cellsPerWord)
    hash = (hash ^ wordAt(row, column)) * 1099511628211ull;
  return hash ^ (hash >> 29);
}

bool sameBytes(const CellRow& a, const CellRow& b) {
  return std::memcmp(a.data(), b.data(), sizeof(CellRow)) == 0;
}

// The longest sequence the writer builds: a full rendition in direct colour, or a move by
// line feeds down the whole grid.
using Sequence = ShortText<63>;

// Out of line: numbers go into sequences from several places, and the loop over their digits
// is long once the compiler has unrolled it.
[[gnu::noinline, gnu::hot]] Sequence& appendNumber(Sequence& out, int n) {
  return out.appendNumber(n);
}

// "CSI n X", with n left out when it is 1.
[[gnu::hot]] Sequence csiCount(int n, char final) {
  Sequence out(csi);
  if (n != 1)
    appendNumber(out, n);
  out += final;
  return out;
}

void appendRgb(Sequence& out, std::uint32_t colour) {
  out.appendNumber(static_cast<int>(colour >> 16)) += ';';
  out.appendNumber(static_cast<int>((colour >> 8) & 0xff)) += ';';
  out.appendNumber(static_cast<int>(colour & 0xff));
}

Sequence foregroundParameter(int colour, ColourMode mode) {
  Sequence out;
  switch (mode) {
    case ColourMode::none:
      break;
    case ColourMode::direct:
      out += "38;2;";
      appendRgb(out, cgaColours[colour]);
      break;
    case ColourMode::eight:
      out += '3';
      out.appendNumber(terminalColourOf[colour & 7]);
      break;
    case ColourMode::sixteen:
      out += colour < 8 ? '3' : '9';
      out.appendNumber(terminalColourOf[colour & 7]);
      break;
  }
  return out;
}

Sequence backgroundParameter(int colour, ColourMode mode) {
  Sequence out;
  switch (mode) {
    case ColourMode::none:
      break;
    case ColourMode::direct:
      out += "48;2;";
      appendRgb(out, cgaColours[colour]);
      break;
    default:
      out += '4';
      out.appendNumber(terminalColourOf[colour & 7]);
      break;
  }
  return out;
}

// Out of line: a rendition is built of several parameters, each added by the same code.
[[gnu::noinline, gnu::hot]] void addParameter(Sequence& params, std::string_view p) {
  if (p.empty())
    return;
  if (!params.empty())
    params += ';';
  params += p;
}

[[gnu::noinline, gnu::hot]] Sequence sgr(const Sequence& params) {
  Sequence out(csi);
  out += params;
  out += 'm';
  return out;
}

// Decimal digits of a number that is not negative.
int digitCount(int n) {
  int count = 1;
  for (; n >= 10; n /= 10)
    ++count;
  return count;
}

// The length of "CSI n X", n left out when it is 1.
std::size_t countLength(int n) {
  return n == 1 ? 3 : 3 + static_cast<std::size_t>(digitCount(n));
}

// The bytes of common updates go through here: one copy of the string's code to grow and copy
// serves all the places that write them.
[[gnu::noinline, gnu::hot]] void appendBytes(std::string& out, std::string_view bytes) {
  out.append(bytes);
}

[[gnu::noinline, gnu::hot]] void appendCount(std::string& out, int n, char final) {
  appendBytes(out, csiCount(n, final).view());
}

// A carriage return and line feeds enough to cross the grid, the part of it a move needs
// written as one piece.
constexpr std::string_view returnAndFeeds = "\r\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";
static_assert(returnAndFeeds.size() == 1 + screenRows);
constexpr std::string_view backspaces = "\b\b\b\b";

// A cursor move along its row.
struct Sideways {
  enum class Form : std::uint8_t {
    none,
    home,    // carriage return, then n columns right
    column,  // to column n
    right,   // n columns right
    back,    // n backspaces
    left,    // n columns left
  };
  Form form = Form::none;
  int n = 0;

  std::size_t length() const {
    switch (form) {
      case Form::none:
        return 0;
      case Form::home:
        return 1 + (n > 0 ? countLength(n) : 0);
      case Form::back:
        return static_cast<std::size_t>(n);
      default:  // column n is "CSI n G", as long as a count
        return countLength(n);
    }
  }

  void appendTo(std::string& out) const {
    switch (form) {
      case Form::none:
        return;
      case Form::home:
        appendBytes(out, "\r");
        if (n > 0)
          appendCount(out, n, 'C');
        return;
      case Form::column:
        appendCount(out, n, 'G');
        return;
      case Form::right:
        appendCount(out, n, 'C');
        return;
      case Form::back:
        appendBytes(out, backspaces.substr(0, static_cast<std::size_t>(n)));
        return;
      case Form::left:
        appendCount(out, n, 'D');
        return;
    }
  }
};

// A cursor move: to another row in one of the ways the terminal takes, then along it.
struct Move {
  enum class Form : std::uint8_t {
    none,         // the same row
    absolute,     // to row n, column `column`: nothing along the row follows
    row,          // to row n
    returnFeeds,  // carriage return, then n line feeds
    feeds,        // n line feeds
    down,         // n rows down
    up,           // n rows up
  };
  Form form = Form::none;
  int n = 0;
  int column = 0;
  Sideways along;

  std::size_t length() const { return ownLength() + along.length(); }

  void appendTo(std::string& out) const {
    switch (form) {
      case Form::none:
        break;
      case Form::absolute: {
        Sequence address(csi);
        if (n != 1 || column != 1) {
          appendNumber(address, n);
          if (column != 1)
            appendNumber(address.append(";"), column);
        }
        address += 'H';
        appendBytes(out, address.view());
        break;
      }
      case Form::row: {
        Sequence address(csi);
        appendNumber(address, n) += 'd';
        appendBytes(out, address.view());
        break;
      }
      case Form::returnFeeds:
        appendBytes(out, returnAndFeeds.substr(0, static_cast<std::size_t>(n) + 1));
        break;
      case Form::feeds:
        appendBytes(out, returnAndFeeds.substr(1, static_cast<std::size_t>(n)));
        break;
      case Form::down:
        appendCount(out, n, 'B');
        break;
      case Form::up:
        appendCount(out, n, 'A');
        break;
    }
    along.appendTo(out);
  }

 private:
  std::size_t ownLength() const {
    const auto digits = [](int value) { return static_cast<std::size_t>(digitCount(value)); };
    switch (form) {
      case Form::none:
        return 0;
      case Form::absolute:
        return n == 1 && column == 1 ? 3 : 3 + digits(n) + (column != 1 ? 1 + digits(column) : 0);
      case Form::row:
        return 3 + digits(n);
      case Form::returnFeeds:
        return 1 + static_cast<std::size_t>(n);
      case Form::feeds:
        return static_cast<std::size_t>(n);
      default:
        return countLength(n);
    }
  }
};

// `best` becomes `candidate` where that is strictly shorter: of equals, the first weighed wins.
// Out of line, as the other steps of weighing a move: one move weighs several forms, and one
// copy of the code serves them all.
template <typename Form>
[[gnu::noinline, gnu::hot]] void keepShorter(Form& best, const Form& candidate) {
  if (candidate.length() < best.length())
    best = candidate;
}

enum class Then { print, erase };

// The rows of the grid the terminal shows.
int shownRows(const ShownScreen& shown) {
  return std::min(shown.size.rows, screenRows);
}

// Builds the bytes of one update and keeps the picture of the terminal in step with them.
class Painter {
 public:
  Painter(const ScreenWriter& writer, ShownScreen& shown, std::string& out)
      : writer_(writer), features_(writer.features()), shown_(shown), out_(out) {}

  [[gnu::noinline, gnu::cold]] void clearAll() {
    out_ += "\x1b[r";
    shown_.regionTop = 1;
    shown_.regionBottom = 0;
    // A terminal of any other size keeps its own colours outside the grid, so it is erased
    // in them, and every cell of the grid is written afterwards.
    const bool gridOnly = shown_.size == TerminalSize{};
    if (gridOnly)
      setPen(writer_.look(Cell{}.attribute));
    else
      usePlainPen();
    out_ += "\x1b[2J";  // the cursor is home: setting the band put it there
    shown_.cursor = Position{1, 1};
    shown_.hashed = 0;
    for (int r = 0; r < screenRows; ++r) {
      shown_.cells[r].fill(erasedCell());
      if (gridOnly && features_.backColourErase)
        shown_.stale[r].reset();
      else
        shown_.stale[r].set();
    }
    shown_.known = true;
  }

  // Scrolls rows top..bottom up (count > 0) or down (count < 0).
  [[gnu::noinline, gnu::hot]] void scrollBand(int top, int bottom, int count) {
    // Scrolling moves whole rows of the terminal and may fill those it exposes with the
    // current background, which must not reach the columns beyond the grid.
    if (!gridSpansWidth())
      usePlainPen();
    if (shown_.regionTop != top || shown_.regionBottom != bottom)
      setBand(top, bottom);
    if (features_.scrollUpDown)
      appendCount(out_, count > 0 ? count : -count, count > 0 ? 'S' : 'T');
    else
      scrollByMoves(top, bottom, count);
    shiftRows(top, bottom, count);
  }

  // Writes the cells of `row` set in `mask`, and what is cheaper to write along with them.
  [[gnu::hot]] void paintRow(int row, const CellRow& next, const Columns& mask);

  bool lineFeedStaysInside(int row) const {
    return row < shownRows(shown_) && row != shown_.regionBottom;
  }

 private:
  Cell erasedCell() const {
    const std::uint8_t background = shown_.pen ? shown_.pen->background : 0;
    return Cell{' ', static_cast<std::uint8_t>(background << 4 | 7)};
  }
  bool eraseIsExact() const {
    return features_.backColourErase && shown_.pen && !shown_.pen->reverse;
  }
  bool gridSpansWidth() const { return shown_.size.columns == screenColumns; }

  // The terminal's own colours; the pen is then not one the writer sets, so it is unknown.
  void usePlainPen() {
    appendBytes(out_, "\x1b[m");
    shown_.pen.reset();
  }

  [[gnu::noinline, gnu::hot]] void setBand(int top, int bottom) {
    Sequence band(csi);
    appendNumber(band, top) += ';';
    appendNumber(band, bottom) += 'r';
    appendBytes(out_, band.view());
    shown_.regionTop = top;
    shown_.regionBottom = bottom;
    shown_.cursor = Position{1, 1};  // setting the band homes the cursor
  }

  // Scrolls the band by line feeds at its bottom or reverse ones at its top, for a terminal
  // that cannot scroll it by count.
  [[gnu::noinline, gnu::cold]] void scrollByMoves(int top, int bottom, int count) {
    if (count > 0) {
      moveTo({bottom, 1}, Then::erase);
      out_ += std::string(static_cast<std::size_t>(count), '\n');
    } else {
      moveTo({top, 1}, Then::erase);
      for (int i = 0; i < -count; ++i)
        out_ += "\x1bM";
    }
  }

  void shiftRows(int top, int bottom, int count) {
    const int n = count > 0 ? count : -count;
    if (count > 0) {
      for (int r = top; r + n <= bottom; ++r)
        moveRow(r + n, r);
    } else {
      for (int r = bottom; r - n >= top; --r)
        moveRow(r - n, r);
    }
    const int firstBlank = count > 0 ? bottom - n + 1 : top;
    for (int r = firstBlank; r < firstBlank + n; ++r)
      blankRow(r);
  }

  // Row `from`'s cells, what is stale of them and their hash, now in row `to`.
  void moveRow(int from, int to) {
    shown_.cells[to - 1] = shown_.cells[from - 1];
    shown_.stale[to - 1] = shown_.stale[from - 1];
    shown_.rowHashes[to - 1] = shown_.rowHashes[from - 1];
    const std::uint32_t fromBit = 1u << (from - 1);
    const std::uint32_t toBit = 1u << (to - 1);
    shown_.hashed = (shown_.hashed & fromBit) != 0 ? shown_.hashed | toBit : shown_.hashed & ~toBit;
  }

  void blankRow(int row) {
    forgetHash(row);
    shown_.cells[row - 1].fill(erasedCell());
    if (eraseIsExact())
      shown_.stale[row - 1].reset();
    else
      shown_.stale[row - 1].set();
  }

  // The cheapest way along the row from column `from` to `to`. A pending wrap is cleared
  // only by a carriage return or an absolute column.
  [[gnu::noinline, gnu::hot]] Sideways horizontal(int from, int to, bool pending) const {
    Sideways best{Sideways::Form::home, to - 1};
    if (features_.columnAddress)
      keepShorter(best, {Sideways::Form::column, to});
    if (pending)
      return best;
    if (from == to)
      return {};
    if (to > from) {
      keepShorter(best, {Sideways::Form::right, to - from});
      return best;
    }
    const int back = from - to;
    keepShorter(best, {back <= 4 ? Sideways::Form::back : Sideways::Form::left, back});
    return best;
  }

  bool lineFeedsStayInside(int from, int to) const {
    for (int r = from; r < to; ++r) {
      if (!lineFeedStaysInside(r))
        return false;
    }
    return true;
  }

  // The shortest way from the cursor to `to`. The forms are weighed by their lengths and
  // only the one chosen is written out.
  [[gnu::hot]] Move bestMove(Position to, Then then) const {
    const Move absolute{Move::Form::absolute, to.row, to.column, {}};
    if (!shown_.cursor)
      return absolute;
    if (*shown_.cursor == to)
      return {};
    const Position at = *shown_.cursor;
    // Past column 80 of a wider terminal the cursor simply stands in column 81.
    const bool pending = at.column > screenColumns && gridSpansWidth();
    const int column = pending ? screenColumns : at.column;
    if (pending && then == Then::print && features_.deferredWrap && to.row == at.row + 1 &&
        to.column == 1 && lineFeedStaysInside(at.row)) {
      return {};  // the next character wraps there by itself
    }
    if (to.column == 1) {
      // The start of this row or the next: a carriage return or a line feed or both is
      // shorter than any other form.
      if (to.row == at.row)
        return {Move::Form::none, 0, 0, {Sideways::Form::home, 0}};
      if (to.row == at.row + 1 && lineFeedStaysInside(at.row))
        return {!pending && column == 1 ? Move::Form::feeds : Move::Form::returnFeeds, 1, 0, {}};
    }
    return weighedMove(at, to, pending, column);
  }

  // The shortest way from `at` to `to`, every form weighed.
  [[gnu::noinline, gnu::hot]] Move weighedMove(Position at, Position to, bool pending,
                                               int column) const {
    Move best{Move::Form::absolute, to.row, to.column, {}};
    if (to.row == at.row) {
      keepShorter(best, {Move::Form::none, 0, 0, horizontal(column, to.column, pending)});
      return best;
    }
    const int bandTop = shown_.regionTop;
    const int bandBottom = shown_.regionBottom == 0 ? shownRows(shown_) : shown_.regionBottom;
    // tmux keeps a pending wrap through a row address: only an absolute column may follow.
    if (features_.rowAddress)
      keepShorter(best, {Move::Form::row, to.row, 0, horizontal(column, to.column, pending)});
    if (to.row > at.row) {
      const int down = to.row - at.row;
      if (lineFeedsStayInside(at.row, to.row)) {
        keepShorter(best, {Move::Form::returnFeeds, down, 0, horizontal(1, to.column, false)});
        if (!pending)
          keepShorter(best, {Move::Form::feeds, down, 0, horizontal(column, to.column, false)});
      }
      if (!(at.row <= bandBottom && to.row > bandBottom))
        keepShorter(best, {Move::Form::down, down, 0, horizontal(column, to.column, false)});
    } else if (!(at.row >= bandTop && to.row < bandTop)) {
      keepShorter(best, {Move::Form::up, at.row - to.row, 0, horizontal(column, to.column, false)});
    }
    return best;
  }

  [[gnu::noinline, gnu::hot]] void moveTo(Position to, Then then) {
    if (shown_.cursor != to)
      bestMove(to, then).appendTo(out_);
    shown_.cursor = to;
  }

  [[gnu::noinline, gnu::hot]] void setPen(const Pen& pen) {
    if (shown_.pen != pen)
      appendBytes(out_, writer_.renditionChange(shown_.pen, pen).view());
    shown_.pen = pen;
  }

  // The pen a cell needs: a blank keeps whatever foreground the pen has.
  [[gnu::noinline, gnu::hot]] Pen penFor(Cell cell) const {
    Pen look = writer_.look(cell.attribute);
    if (!isBlank(cell.character) || !shown_.pen)
      return look;
    Pen pen = *shown_.pen;
    pen.background = look.background;
    pen.reverse = look.reverse;
    return pen;
  }

  // Every blank character's glyph is a space.
  std::string_view glyphOf(Cell cell) const { return writer_.glyph(cell.character); }

  // Writes the cell of `next` in `column`.
  [[gnu::noinline, gnu::hot]] void put(int row, int column, const CellRow& next) {
    const Cell cell = next[column - 1];
    moveTo({row, column}, Then::print);
    setPen(penFor(cell));
    appendBytes(out_, glyphOf(cell));
    recordRun(row, column, column, next);
    advance(row, column + 1);
  }

  void forgetHash(int row) { shown_.hashed &= ~(1u << (row - 1)); }

  void advance(int row, int column) {
    if (column > screenColumns && !features_.deferredWrap && gridSpansWidth())
      column = screenColumns;
    shown_.cursor = Position{row, column};
  }

  std::size_t repeatCost(int n) const { return countLength(n); }

  // Cells after `column`, up to `last`, that equal the one there and may all be written again.
  // Copies of its bytes are passed over first: mostly, they are all there is.
  [[gnu::noinline, gnu::hot]] int repeatsAfter(const CellRow& next, int column, int last) const {
    const Cell cell = next[column - 1];
    int c = column + 1;
    while (c <= last && next[c - 1] == cell)
      ++c;
    if (c <= last && (next[c - 1].character == cell.character ||
                      (isBlank(next[c - 1].character) && isBlank(cell.character))))
      return repeatsLookingAlike(next, column, c, last);
    return c - column - 1;
  }

  // repeatsAfter from column `from` on, where a cell that is not a copy may still look like one.
  [[gnu::noinline]] int repeatsLookingAlike(const CellRow& next, int column, int from,
                                            int last) const {
    int n = from - column - 1;
    const Cell cell = next[column - 1];
    const std::uint32_t key = writer_.cellKey(cell);
    const Pen pen = penFor(cell);
    for (int c = from; c <= last; ++c, ++n) {
      const Cell other = next[c - 1];
      if (other == cell)
        continue;
      if (other.character != cell.character &&
          !(isBlank(other.character) && isBlank(cell.character)))
        break;
      if (writer_.cellKey(other) != key || penFor(other) != pen)
        break;
    }
    return n;
  }

  // No repeat follows the cell in `column`: the next cell is neither the same nor the same
  // character, nor are both blanks.
  static bool noRepeatAfter(const CellRow& next, int column, int last) {
    if (column >= last)
      return true;
    const Cell cell = next[column - 1];
    const Cell other = next[column];
    return other != cell && other.character != cell.character &&
           !(isBlank(other.character) && isBlank(cell.character));
  }

  // After the cell in `column`, the cells up to `end` that must be written and that the
  // general way would write with nothing before them and nothing after: in the cursor's
  // place, in the pen it has, with no repeat of them. The common case, written here without
  // the general way's costs; the last column written is returned.
  int putPlainRun(int row, const CellRow& next, const Columns& mask, int column, int end,
                  int last) {
    const bool repeats = features_.repeatCharacter;
    const Pen pen = *shown_.pen;
    const int first = column + 1;
    // The glyphs are gathered and the cells recorded once, after the run.
    std::array<char, screenColumns * 3 + 3> glyphs;
    std::size_t size = 0;
    while (column < end && mask.test(column)) {
      const Cell cell = next[column];
      if (!showsInPen(cell, pen) || (repeats && repeatPaysAfter(next, column + 1, last)))
        break;
      const std::string_view glyph = glyphOf(cell);
      std::memcpy(glyphs.data() + size, glyph.data(), 3);
      size += glyph.size();
      ++column;
    }
    if (column < first)
      return column;
    appendBytes(out_, {glyphs.data(), size});
    recordRun(row, first, column, next);
    advance(row, column + 1);
    return column;
  }

  // The cells of `row` from `first` to `last`, now shown as `next` has them.
  // Out of line: each update records runs from several places.
  [[gnu::noinline, gnu::hot]] void recordRun(int row, int first, int last, const CellRow& next) {
    std::memcpy(&shown_.cells[row - 1][first - 1], &next[first - 1],
                static_cast<std::size_t>(last - first + 1) * sizeof(Cell));
    if (shown_.stale[row - 1].any()) [[unlikely]]
      freshen(row, first, last);
    forgetHash(row);
  }

  // Columns `first` to `last` of `row` are stale no longer.
  [[gnu::noinline, gnu::cold]] void freshen(int row, int first, int last) {
    std::bitset<screenColumns> written;
    written.set();
    written >>= screenColumns - (last - first + 1);
    written <<= first - 1;
    shown_.stale[row - 1] &= ~written;
  }

  // The general way would follow the cell in `column` with a repeat of it: one is cheaper
  // than writing the copies.
  bool repeatPaysAfter(const CellRow& next, int column, int last) const {
    if (noRepeatAfter(next, column, last))
      return false;
    return repeatPays(next[column - 1], repeatsAfter(next, column, last));
  }

  // Writing `repeats` copies of `cell` as one repeat is shorter than writing them.
  [[gnu::noinline, gnu::hot]] bool repeatPays(Cell cell, int repeats) const {
    return repeats > 0 && repeatCost(repeats) < glyphOf(cell).size() * repeats;
  }

  // What penFor(cell) == pen says, `pen` being the one the terminal has.
  bool showsInPen(Cell cell, const Pen& pen) const {
    const Pen& look = writer_.look(cell.attribute);
    if (!isBlank(cell.character))
      return look == pen;
    return look.background == pen.background && look.reverse == pen.reverse;
  }

  // The first column from which the cells to the end of the row all show one background
  // (and not reversed), so that erasing the rest of the row draws them; 81 when none.
  int blankTailStart(const CellRow& next) const {
    const Pen& last = writer_.look(next[screenColumns - 1].attribute);
    if (last.reverse)
      return screenColumns + 1;
    const std::uint32_t blankKey = writer_.cellKey(next[screenColumns - 1]);
    int column = screenColumns + 1;
    // Copies of the last cell qualify when it is a blank: they are passed over four at once.
    if (isBlank(next[screenColumns - 1].character)) {
      std::uint16_t lastCell;
      std::memcpy(&lastCell, &next[screenColumns - 1], sizeof lastCell);
      const std::uint64_t copies = lastCell * 0x0001000100010001ull;
      while (column > cellsPerWord && wordAt(next, column - 1 - cellsPerWord) == copies)
        column -= cellsPerWord;
    }
    while (column > 1 && isBlank(next[column - 2].character) &&
           writer_.cellKey(next[column - 2]) == blankKey)
      --column;
    return column;
  }

  // The first column from `from` on that must be written; 0 when none.
  static int nextDifference(const Columns& mask, int from) {
    if (from > screenColumns)
      return 0;
    return mask.firstFrom(from - 1) + 1;
  }

  // What writing the gap cells costs, or nothing when one needs another pen; once the cost
  // is past `limit`, only that it is.
  std::optional<std::size_t> reprintCost(int from, int to, const CellRow& next,
                                         std::size_t limit) const {
    std::size_t cost = 0;
    for (int c = from; c < to && cost <= limit; ++c) {
      if (penFor(next[c - 1]) != shown_.pen)
        return std::nullopt;
      cost += glyphOf(next[c - 1]).size();
    }
    return cost;
  }

  // How long erasing from `column` to the end of the grid's row in the current background
  // is, or 0 when the terminal cannot: up to its edge only where that is column 80, else
  // "CSI n X".
  std::size_t tailEraseLength(int column) const {
    if (!features_.backColourErase)
      return 0;
    if (gridSpansWidth())
      return 3;
    return features_.eraseCharacters ? countLength(screenColumns + 1 - column) : 0;
  }

  // Erases from `column` to the end of the grid's row, as tailEraseLength says it can.
  [[gnu::noinline, gnu::hot]] void eraseToEnd(int row, int column, const CellRow& next) {
    moveTo({row, column}, Then::erase);
    setPen(penFor(next[column - 1]));
    if (gridSpansWidth())
      appendBytes(out_, "\x1b[K");
    else
      appendCount(out_, screenColumns + 1 - column, 'X');
    recordRun(row, column, screenColumns, next);
  }

  // Writes the gap's cells from `gapStart` up to the next one that differs, `following`,
  // where that is no longer than moving past them.
  [[gnu::noinline, gnu::hot]] void reprintGap(int row, int gapStart, int following,
                                              const CellRow& next) {
    // A move along the row takes three bytes at the least: a reprint as short wins unweighed.
    // None takes more than an absolute address: a longer reprint loses unweighed.
    constexpr std::size_t shortestMove = 3;
    constexpr std::size_t longestMove = 8;  // CSI rr;ccH
    static_assert(screenRows < 100 && screenColumns < 100);
    const auto reprint = reprintCost(gapStart, following, next, longestMove);
    if (reprint && *reprint <= longestMove &&
        (*reprint <= shortestMove ||
         *reprint <= bestMove({row, following}, Then::print).length())) {
      for (int c = gapStart; c < following; ++c)
        put(row, c, next);
    }
  }

  const ScreenWriter& writer_;
  const TerminalFeatures& features_;
  ShownScreen& shown_;
  std::string& out_;
};

void Painter::paintRow(int row, const CellRow& next, const Columns& mask) {
  const int last = mask.last() + 1;
  const int blankTail = blankTailStart(next);
  int column = nextDifference(mask, 1);
  while (column != 0) {
    if (column >= blankTail) {
      const int n = last - column + 1;
      const std::size_t spaces =
          features_.repeatCharacter && n > 1 ? std::min<std::size_t>(n, 1 + repeatCost(n - 1)) : n;
      const std::size_t erase = tailEraseLength(column);
      if (erase != 0 && spaces > erase + 2) {
        eraseToEnd(row, column, next);
        return;
      }
    }
    const Cell cell = next[column - 1];
    put(row, column, next);
    const int repeats = features_.repeatCharacter ? repeatsAfter(next, column, last) : 0;
    if (repeatPays(cell, repeats)) {
      appendCount(out_, repeats, 'b');
      recordRun(row, column + 1, column + repeats, next);
      advance(row, column + repeats + 1);
      column += repeats;
    } else {
      column = putPlainRun(row, next, mask, column, std::min(last, blankTail - 1), last);
    }
    const int following = nextDifference(mask, column + 1);
    if (following == 0)
      return;
    if (following > column + 1)
      reprintGap(row, column + 1, following, next);
    column = following;
  }
}

struct BandMove {
  int top = 0;
  int bottom = 0;
  int count = 0;  // > 0: up
  long gain = 0;
};

// Cost in bytes, roughly, of writing a number of cells.
long cellsCost(int count) {
  return count == 0 ? 0 : long{count} + 4;
}

// A row the caller knows to be unchanged (`mayDiffer` false) is not compared again.
[[gnu::hot]] RowChange rowChange(const ShownScreen& shown, int row, const CellRow& next,
                                 const ScreenWriter& writer, bool mayDiffer = true) {
  if (shown.stale[row].none() && (!mayDiffer || sameBytes(shown.cells[row], next))) {
    RowChange same;
    same.identical = true;
    return same;
  }
  return differences(shown.cells[row], shown.stale[row], next, writer);
}

// Cells of `row` that do not look like `blank`, a blank cell: a character never does.
[[gnu::hot]] int cellsUnlike(const CellRow& row, Cell blank, const ScreenWriter& writer) {
  std::array<Cell, 16> blanks;
  blanks.fill(blank);
  const std::uint32_t blankKey = writer.cellKey(blank);
  int count = 0;
  for (int first = 0; first < screenColumns; first += 16) {
    const SixteenCells cells = compareSixteen<false>(blanks.data(), row.data() + first);
    const std::uint32_t characters = cells.differ & ~cells.unsure;
    count += bitCount(characters);
    for (std::uint32_t unsure = cells.unsure; unsure != 0; unsure &= unsure - 1) {
      if (writer.cellKey(row[first + std::countr_zero(unsure)]) != blankKey)
        ++count;
    }
  }
  return count;
}

// What writing `row` costs once a scroll has blanked it in the current background.
[[gnu::noinline, gnu::hot]] long costOnceBlanked(const ShownScreen& shown, const CellRow& row,
                                                 const ScreenWriter& writer) {
  // In a terminal wider than the grid, scrolling starts from its own colours: see scrollBand.
  const bool exact = writer.features().backColourErase && shown.pen && !shown.pen->reverse &&
                     shown.size.columns == screenColumns;
  if (!exact)
    return cellsCost(screenColumns);
  const Cell blankCell{' ', static_cast<std::uint8_t>(shown.pen->background << 4 | 7)};
  return cellsCost(cellsUnlike(row, blankCell, writer));
}

// The band of rows whose content moved up or down together, if scrolling it saves bytes.
// `changes` says what each row costs when nothing moves, and which rows stay as they are.
[[gnu::hot]] std::optional<BandMove> findBandMove(ShownScreen& shown, const CellGrid& next,
                                                  const std::array<RowChange, screenRows>& changes,
                                                  const ScreenWriter& writer) {
  // A row that stays as it is has one hash for both.
  std::array<std::uint64_t, screenRows> shownHash{};
  std::array<std::uint64_t, screenRows> nextHash{};
  std::uint32_t fresh = 0;  // the shown rows, nothing of them stale
  const int rowsShown = shownRows(shown);
  for (int r = 0; r < rowsShown; ++r) {
    const std::uint32_t bit = 1u << r;
    const bool known = (shown.hashed & bit) != 0;
    if (changes[r].identical) {
      if (!known)
        shown.rowHashes[r] = rowHash(shown.cells[r]);
      shown.hashed |= bit;
      nextHash[r] = shown.rowHashes[r];
    } else {
      nextHash[r] = rowHash(next[r]);
    }
    if (shown.stale[r].any())
      continue;
    fresh |= bit;
    if (!changes[r].identical && !known) {
      shown.rowHashes[r] = rowHash(shown.cells[r]);
      shown.hashed |= bit;
    }
    shownHash[r] = shown.rowHashes[r];
  }
  // The fresh rows by the low bits of their hashes, so that each row is compared only with
  // the few that may match it.
  static_assert(screenRows <= 32);
  constexpr std::uint64_t bucketBits = 63;
  std::array<std::uint32_t, bucketBits + 1> buckets{};
  for (std::uint32_t sources = fresh; sources != 0; sources &= sources - 1) {
    const int from = std::countr_zero(sources);
    buckets[shownHash[from] & bucketBits] |= 1u << from;
  }
  // rowsAt[k + 24]: the rows r whose content is now in fresh row r + k.
  std::array<std::uint32_t, 2 * screenRows - 1> rowsAt{};
  for (int r = 0; r < rowsShown; ++r) {
    for (std::uint32_t sources = buckets[nextHash[r] & bucketBits]; sources != 0;
         sources &= sources - 1) {
      const int from = std::countr_zero(sources);
      if (shownHash[from] == nextHash[r])
        rowsAt[from - r + screenRows - 1] |= 1u << r;
    }
  }
  // stayBefore[r]: what rows 1..r cost when nothing moves.
  std::array<long, screenRows + 1> stayBefore{};
  for (int r = 0; r < screenRows; ++r)
    stayBefore[r + 1] = stayBefore[r] + cellsCost(changes[r].count);
  const auto stayed = [&](int first, int last) { return stayBefore[last] - stayBefore[first - 1]; };

  // What a row costs after it is blanked; worked out only for the rows a band exposes.
  std::array<long, screenRows> blankCosts{};
  std::uint32_t blankCostKnown = 0;
  const auto blankCost = [&](int r) {
    if ((blankCostKnown >> r & 1) == 0) {
      blankCosts[r] = costOnceBlanked(shown, next[r], writer);
      blankCostKnown |= 1u << r;
    }
    return blankCosts[r];
  };
  constexpr long overhead = 14;
  std::optional<BandMove> best;
  for (int k = -(screenRows - 1); k < screenRows; ++k) {
    std::uint32_t rows = k == 0 ? 0 : rowsAt[k + screenRows - 1];
    while (rows != 0) {
      // A run of rows a..b, each found k rows below.
      const int start = std::countr_zero(rows);
      const int length = std::countr_one(rows >> start);
      rows &= length == 32 ? 0 : ~(((1u << length) - 1) << start);
      const int a = start + 1;
      const int b = start + length;
      const int n = k > 0 ? k : -k;
      const int exposedFirst = k > 0 ? b + 1 : a - n;
      const int exposedLast = exposedFirst + n - 1;
      // No blank cost is below zero: once a band cannot win even so, it is costed no further.
      long gain = -overhead + stayed(a, b) + stayed(exposedFirst, exposedLast);
      const long toBeat = best ? best->gain : 0;
      for (int row = exposedFirst; row <= exposedLast && gain > toBeat; ++row)
        gain -= blankCost(row - 1);
      if (gain > toBeat) {
        best = BandMove{k > 0 ? a : a - n, k > 0 ? b + k : b, k, gain};
      }
    }
  }
  return best;
}

}  // namespace

char asciiStandIn(std::uint8_t code) {
  static constexpr std::string_view low = " oov*****ooMFdd*><|!PS_|^v><L-^v";
  static constexpr std::string_view high =
      "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>.:#|++++++|+++++"
      "++++-++++++++=+++++++++++++#_||-aBGpSsutFTOd8fen=+><()/~o..vn2# ";
  static_assert(low.size() == 32 && high.size() == 128);
  if (code < 32)
    return low[code];
  if (code == 127)
    return '^';
  if (code < 128)
    return static_cast<char>(code);
  return high[code - 128];
}

ScreenWriter::ScreenWriter(const TerminalFeatures& features) : features_(features) {
  for (int a = 0; a < 256; ++a) {
    const auto attribute = static_cast<std::uint8_t>(a);
    // A cell's look depends on its attribute alone.
    looks_[a] = lookOf(Cell{' ', attribute}, features.colours);
    blankKeys_[a] = visualKey(' ', looks_[a]);
    glyphKeys_[a] = visualKey('A', looks_[a]) & 0xfffu;
  }
  for (int colour = 0; colour < 16; ++colour)
    foregroundParameters_[colour] = Parameter(foregroundParameter(colour, features.colours).view());
  for (int colour = 0; colour < 8; ++colour)
    backgroundParameters_[colour] = Parameter(backgroundParameter(colour, features.colours).view());
  char utf8[4];
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    if (ScreenWriter::isBlank(c))
      glyphs_[code] = Glyph(" ");
    else if (features.glyphs == GlyphMode::utf8)
      glyphs_[code] = Glyph(std::string_view(utf8, encodeUtf8(cp437ToUnicode(c), utf8)));
    else
      glyphs_[code] = Glyph(1, asciiStandIn(c));
  }
}

[[gnu::hot]] ShortText<63> ScreenWriter::renditionChange(const std::optional<Pen>& from,
                                                         const Pen& to) const {
  if (from && *from == to)
    return {};
  // Where no attribute changes, the colours that do are some of those a reset names after
  // its "0": naming only them is the shorter.
  if (from && from->bold == to.bold && from->blink == to.blink && from->reverse == to.reverse)
    return sgr(stepParameters(*from, to));
  const Sequence best = sgr(resetParameters(to));
  if (!from)
    return best;
  const Sequence incremental = sgr(stepParameters(*from, to));
  return incremental.size() < best.size() ? incremental : best;
}

ShortText<63> ScreenWriter::resetParameters(const Pen& to) const {
  Sequence reset("0");
  if (to.bold)
    addParameter(reset, "1");
  if (to.blink)
    addParameter(reset, "5");
  if (to.reverse)
    addParameter(reset, "7");
  addParameter(reset, foregroundParameters_[to.foreground].view());
  addParameter(reset, backgroundParameters_[to.background].view());
  if (reset.size() == 1)
    return {};  // "0" alone: the parameter may be left out
  return reset;
}

ShortText<63> ScreenWriter::stepParameters(const Pen& from, const Pen& to) const {
  Sequence step;
  if (from.bold != to.bold)
    addParameter(step, to.bold ? "1" : "22");
  if (from.blink != to.blink)
    addParameter(step, to.blink ? "5" : "25");
  if (from.reverse != to.reverse)
    addParameter(step, to.reverse ? "7" : "27");
  if (from.foreground != to.foreground)
    addParameter(step, foregroundParameters_[to.foreground].view());
  if (from.background != to.background)
    addParameter(step, backgroundParameters_[to.background].view());
  return step;
}

ScreenUpdate ScreenWriter::update(const ShownScreen& shown, const CellGrid& next) const {
  ScreenUpdate result{{}, shown};
  update(result.shown, next, result.bytes);
  return result;
}

[[gnu::hot]] void ScreenWriter::update(ShownScreen& now, const CellGrid& next, std::string& bytes,
                                       std::uint32_t mayDiffer) const {
  constexpr std::string_view syncStart = "\x1b[?2026h";
  bytes.clear();
  if (features_.synchronizedOutput)
    appendBytes(bytes, syncStart);
  const std::size_t start = bytes.size();
  Painter painter(*this, now, bytes);
  if (!now.known) {
    painter.clearAll();
    mayDiffer = allRows;
  }
  std::array<RowChange, screenRows> changes;
  bool changed = false;
  // Rows past the terminal's last are never written.
  for (int r = 0; r < shownRows(now); ++r) {
    changes[r] = rowChange(now, r, next[r], *this, (mayDiffer >> r & 1) != 0);
    changed = changed || changes[r].count > 0;
  }
  if (changed && features_.scrollRegion) {
    if (const auto band = findBandMove(now, next, changes, *this)) {
      painter.scrollBand(band->top, band->bottom, band->count);
      for (int r = band->top - 1; r < band->bottom; ++r)
        changes[r] = rowChange(now, r, next[r], *this);
    }
  }
  if (changed) {
    for (int r = 0; r < screenRows; ++r) {
      if (changes[r].count > 0)
        painter.paintRow(r + 1, next[r], changes[r].mask);
    }
  }
  if (bytes.size() == start)
    bytes.clear();
  else if (features_.synchronizedOutput)
    appendBytes(bytes, "\x1b[?2026l");
}

// Blanks on black in the terminal's own colours (the pen unknown after them), the rest exact;
// the tail of such blanks, and in a wider terminal everything past the grid, erased.
std::string ScreenWriter::rowInOwnColours(const CellRow& row, TerminalSize size,
                                          std::optional<Pen>& pen) const {
  const int columns = std::min(size.columns, screenColumns);
  int end = columns;
  while (end > 0 && leftToTerminal(row[end - 1]))
    --end;
  std::string out;
  bool plain = false;
  const auto usePlain = [&] {
    if (!plain)
      out += "\x1b[m";
    pen.reset();
    plain = true;
  };
  if (size.columns > screenColumns) {
    usePlain();
    out += "\x1b[K";
  }
  for (int c = 0; c < end; ++c) {
    if (leftToTerminal(row[c])) {
      usePlain();
      out += ' ';
      continue;
    }
    const Pen want = looks_[row[c].attribute];
    out += renditionChange(pen, want).view();
    pen = want;
    plain = false;
    out += glyphs_[row[c].character].view();
  }
  if (end < columns) {
    usePlain();
    out += "\x1b[K";
  }
  return out;
}

std::string ScreenWriter::paintRows(const CellGrid& grid, TerminalSize size,
                                    int ownColoursFrom) const {
  const int rows = std::min(size.rows, screenRows);
  const int columns = std::min(size.columns, screenColumns);
  // Wider than the grid: each row is first erased whole in the terminal's own colours.
  const bool wider = size.columns > screenColumns;
  std::string out;
  std::optional<Pen> pen;
  for (int r = 0; r < rows; ++r) {
    const CellRow& row = grid[r];
    if (r + 1 >= ownColoursFrom) {
      out += rowInOwnColours(row, size, pen);
      if (r + 1 < rows)
        out += "\r\n";
      continue;
    }
    if (wider) {
      out += "\x1b[m\x1b[K";
      pen.reset();
    }
    const Pen tail = looks_[row[columns - 1].attribute];
    const bool canErase =
        features_.backColourErase && !tail.reverse && (!wider || features_.eraseCharacters);
    int end = columns;  // cells after `end` are blanks of the last cell's background
    if (canErase) {
      while (end > 0 && isBlank(row[end - 1].character) &&
             looks_[row[end - 1].attribute].background == tail.background)
        --end;
    }
    for (int c = 0; c < end; ++c) {
      Pen want = looks_[row[c].attribute];
      if (isBlank(row[c].character) && pen) {
        const Pen look = want;
        want = *pen;
        want.background = look.background;
        want.reverse = look.reverse;
      }
      out += renditionChange(pen, want).view();
      pen = want;
      out += glyphs_[isBlank(row[c].character) ? ' ' : row[c].character].view();
    }
    if (end < columns) {
      Pen want = pen ? *pen : tail;
      want.background = tail.background;
      want.reverse = false;
      out += renditionChange(pen, want).view();
      pen = want;
      out += wider ? csiCount(columns - end, 'X').view() : std::string_view("\x1b[K");
    }
    if (r + 1 < rows)
      out += "\r\n";
  }
  out += "\x1b[0m";
  return out;
}

}  // namespace zorabel
