#include "hosts/terminal/ScreenWriter.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "console/Cp437.h"

namespace zorabel {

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
std::uint32_t visualKey(Cell cell, ColourMode mode) {
  const Pen look = lookOf(cell, mode);
  if (isBlank(cell.character))
    return 0x100000u | look.background << 1 | (look.reverse ? 1u : 0u);
  return static_cast<std::uint32_t>(cell.character) << 12 | look.foreground | look.background << 4 |
         (look.bold ? 1u << 7 : 0u) | (look.blink ? 1u << 8 : 0u) | (look.reverse ? 1u << 9 : 0u);
}

bool sameLook(Cell a, Cell b, ColourMode mode) {
  return visualKey(a, mode) == visualKey(b, mode);
}

using Mask = std::bitset<screenColumns>;

// The cells of a row that must be written, and how many: counted here, since bitset's count
// is a library call on machines without a popcount instruction.
struct RowChange {
  Mask mask;
  int count = 0;
};

constexpr int cellsPerWord = sizeof(std::uint64_t) / sizeof(Cell);
static_assert(sizeof(CellRow) == screenColumns * sizeof(Cell) && screenColumns % cellsPerWord == 0);

std::uint64_t wordAt(const CellRow& row, int column) {
  std::uint64_t word;
  std::memcpy(&word, row.data() + column, sizeof word);
  return word;
}

// Cells of equal bytes look the same, so only cells whose bytes differ are looked up.
RowChange differences(const CellRow& shown, const Mask& stale, const CellRow& next,
                      const ScreenWriter& writer) {
  RowChange change{stale, 0};
  const bool anyStale = stale.any();
  for (int word = 0; word < screenColumns; word += cellsPerWord) {
    if (!anyStale && wordAt(shown, word) == wordAt(next, word))
      continue;
    for (int c = word; c < word + cellsPerWord; ++c) {
      const auto bit = static_cast<std::size_t>(c);
      if (change.mask.test(bit) ||
          (shown[c] != next[c] && writer.cellKey(shown[c]) != writer.cellKey(next[c]))) {
        change.mask.set(bit);
        ++change.count;
      }
    }
  }
  return change;
}

// Rows that moved are found by their bytes: the browser moves rows, it does not repaint them.
// A collision costs bytes only: the rows are still compared cell by cell when painted.
std::uint64_t rowHash(const CellRow& row) {
  std::uint64_t hash = 14695981039346656037ull;
  for (int column = 0; column < screenColumns; column += cellsPerWord)
    hash = (hash ^ wordAt(row, column)) * 1099511628211ull;
  return hash ^ (hash >> 29);
}

bool sameBytes(const CellRow& a, const CellRow& b) {
  return std::memcmp(a.data(), b.data(), sizeof(CellRow)) == 0;
}

std::string number(int n) {
  return std::to_string(n);
}

// "CSI n X", with n left out when it is 1.
std::string csiCount(int n, char final) {
  std::string out(csi);
  if (n != 1)
    out += number(n);
  out += final;
  return out;
}

std::string rgb(std::uint32_t colour) {
  return number(static_cast<int>(colour >> 16)) + ';' +
         number(static_cast<int>((colour >> 8) & 0xff)) + ';' +
         number(static_cast<int>(colour & 0xff));
}

// Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on `"literal" + string`.
std::string prefixed(std::string_view prefix, const std::string& tail) {
  std::string text(prefix);
  text += tail;
  return text;
}

std::string foregroundParameter(int colour, ColourMode mode) {
  switch (mode) {
    case ColourMode::none:
      return {};
    case ColourMode::direct:
      return prefixed("38;2;", rgb(cgaColours[colour]));
    case ColourMode::eight:
      return prefixed("3", number(terminalColourOf[colour & 7]));
    case ColourMode::sixteen:
      return prefixed(colour < 8 ? "3" : "9", number(terminalColourOf[colour & 7]));
  }
  return {};
}

std::string backgroundParameter(int colour, ColourMode mode) {
  switch (mode) {
    case ColourMode::none:
      return {};
    case ColourMode::direct:
      return prefixed("48;2;", rgb(cgaColours[colour]));
    default:
      return prefixed("4", number(terminalColourOf[colour & 7]));
  }
}

void addParameter(std::string& params, std::string_view p) {
  if (p.empty())
    return;
  if (!params.empty())
    params += ';';
  params += p;
}

// The shortest SGR sequence from `from` (unknown: nothing assumed) to `to`.
std::string renditionChange(const std::optional<Pen>& from, const Pen& to, ColourMode mode) {
  if (from && *from == to)
    return {};
  std::string reset = "0";
  if (to.bold)
    addParameter(reset, "1");
  if (to.blink)
    addParameter(reset, "5");
  if (to.reverse)
    addParameter(reset, "7");
  addParameter(reset, foregroundParameter(to.foreground, mode));
  addParameter(reset, backgroundParameter(to.background, mode));
  if (reset == "0")
    reset.clear();
  std::string best = std::string(csi) + reset + 'm';
  if (!from)
    return best;
  std::string step;
  if (from->bold != to.bold)
    addParameter(step, to.bold ? "1" : "22");
  if (from->blink != to.blink)
    addParameter(step, to.blink ? "5" : "25");
  if (from->reverse != to.reverse)
    addParameter(step, to.reverse ? "7" : "27");
  if (from->foreground != to.foreground) {
    addParameter(step, foregroundParameter(to.foreground, mode));
  }
  if (from->background != to.background) {
    addParameter(step, backgroundParameter(to.background, mode));
  }
  std::string incremental = std::string(csi) + step + 'm';
  return incremental.size() < best.size() ? incremental : best;
}

const std::string& shorter(const std::string& a, const std::string& b) {
  return b.size() < a.size() ? b : a;
}

enum class Then { print, erase };

// Builds the bytes of one update and keeps the picture of the terminal in step with them.
class Painter {
 public:
  Painter(const ScreenWriter& writer, ShownScreen& shown, std::string& out)
      : writer_(writer), features_(writer.features()), shown_(shown), out_(out) {}

  void clearAll() {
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
  void scrollBand(int top, int bottom, int count) {
    // Scrolling moves whole rows of the terminal and may fill those it exposes with the
    // current background, which must not reach the columns beyond the grid.
    if (!gridSpansWidth())
      usePlainPen();
    if (shown_.regionTop != top || shown_.regionBottom != bottom) {
      out_ += csi + number(top) + ';' + number(bottom) + 'r';
      shown_.regionTop = top;
      shown_.regionBottom = bottom;
      shown_.cursor = Position{1, 1};  // setting the band homes the cursor
    }
    const int n = count > 0 ? count : -count;
    if (features_.scrollUpDown) {
      out_ += csiCount(n, count > 0 ? 'S' : 'T');
    } else if (count > 0) {
      moveTo({bottom, 1}, Then::erase);
      out_ += std::string(static_cast<std::size_t>(n), '\n');
    } else {
      moveTo({top, 1}, Then::erase);
      for (int i = 0; i < n; ++i)
        out_ += "\x1bM";
    }
    shiftRows(top, bottom, count);
  }

  // Writes the cells of `row` set in `mask`, and what is cheaper to write along with them.
  void paintRow(int row, const CellRow& next, const Mask& mask);

  bool lineFeedStaysInside(int row) const { return row < screenRows && row != shown_.regionBottom; }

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
    out_ += "\x1b[m";
    shown_.pen.reset();
  }

  void shiftRows(int top, int bottom, int count) {
    auto& cells = shown_.cells;
    auto& stale = shown_.stale;
    const int n = count > 0 ? count : -count;
    if (count > 0) {
      for (int r = top; r + n <= bottom; ++r) {
        cells[r - 1] = cells[r + n - 1];
        stale[r - 1] = stale[r + n - 1];
      }
    } else {
      for (int r = bottom; r - n >= top; --r) {
        cells[r - 1] = cells[r - n - 1];
        stale[r - 1] = stale[r - n - 1];
      }
    }
    const int firstBlank = count > 0 ? bottom - n + 1 : top;
    for (int r = firstBlank; r < firstBlank + n; ++r)
      blankRow(r);
  }

  void blankRow(int row) {
    shown_.cells[row - 1].fill(erasedCell());
    if (eraseIsExact())
      shown_.stale[row - 1].reset();
    else
      shown_.stale[row - 1].set();
  }

  std::string horizontal(int from, int to, bool pending) const {
    std::string best = "\r";
    if (to > 1)
      best += csiCount(to - 1, 'C');
    if (features_.columnAddress)
      best = shorter(best, to == 1 ? "\x1b[G" : csi + number(to) + 'G');
    if (pending)
      return best;
    if (from == to)
      return {};
    if (to > from)
      return shorter(best, csiCount(to - from, 'C'));
    const int back = from - to;
    return shorter(
        best, back <= 4 ? std::string(static_cast<std::size_t>(back), '\b') : csiCount(back, 'D'));
  }

  std::string absolute(Position to) const {
    if (to.row == 1 && to.column == 1)
      return "\x1b[H";
    if (to.column == 1)
      return csi + number(to.row) + 'H';
    return csi + number(to.row) + ';' + number(to.column) + 'H';
  }

  bool lineFeedsStayInside(int from, int to) const {
    for (int r = from; r < to; ++r) {
      if (!lineFeedStaysInside(r))
        return false;
    }
    return true;
  }

  // The shortest way from the cursor to `to`.
  std::string moveString(Position to, Then then) const {
    if (!shown_.cursor)
      return absolute(to);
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
    std::string best = absolute(to);
    if (to.row == at.row)
      return shorter(best, horizontal(column, to.column, pending));
    const int bandTop = shown_.regionTop;
    const int bandBottom = shown_.regionBottom == 0 ? screenRows : shown_.regionBottom;
    if (features_.rowAddress) {
      // tmux keeps a pending wrap through a row address: only an absolute column may follow.
      best = shorter(best, csi + number(to.row) + 'd' + horizontal(column, to.column, pending));
    }
    if (to.row > at.row) {
      const int down = to.row - at.row;
      if (lineFeedsStayInside(at.row, to.row)) {
        const std::string feeds(static_cast<std::size_t>(down), '\n');
        best = shorter(best, "\r" + feeds + horizontal(1, to.column, false));
        if (!pending)
          best = shorter(best, feeds + horizontal(column, to.column, false));
      }
      if (!(at.row <= bandBottom && to.row > bandBottom)) {
        best = shorter(best, csiCount(down, 'B') + horizontal(column, to.column, false));
      }
    } else if (!(at.row >= bandTop && to.row < bandTop)) {
      best = shorter(best, csiCount(at.row - to.row, 'A') + horizontal(column, to.column, false));
    }
    return best;
  }

  void moveTo(Position to, Then then) {
    out_ += moveString(to, then);
    shown_.cursor = to;
  }

  void setPen(const Pen& pen) {
    out_ += renditionChange(shown_.pen, pen, features_.colours);
    shown_.pen = pen;
  }

  // The pen a cell needs: a blank keeps whatever foreground the pen has.
  Pen penFor(Cell cell) const {
    Pen look = writer_.look(cell.attribute);
    if (!isBlank(cell.character) || !shown_.pen)
      return look;
    Pen pen = *shown_.pen;
    pen.background = look.background;
    pen.reverse = look.reverse;
    return pen;
  }

  const std::string& glyphOf(Cell cell) const {
    return writer_.glyph(isBlank(cell.character) ? std::uint8_t{' '} : cell.character);
  }

  void put(int row, int column, Cell cell) {
    moveTo({row, column}, Then::print);
    setPen(penFor(cell));
    out_ += glyphOf(cell);
    record(row, column, cell);
    advance(row, column + 1);
  }

  void record(int row, int column, Cell cell) {
    shown_.cells[row - 1][column - 1] = cell;
    shown_.stale[row - 1].reset(static_cast<std::size_t>(column - 1));
  }

  void advance(int row, int column) {
    if (column > screenColumns && !features_.deferredWrap && gridSpansWidth())
      column = screenColumns;
    shown_.cursor = Position{row, column};
  }

  std::size_t repeatCost(int n) const { return csiCount(n, 'b').size(); }

  // Cells after `column`, up to `last`, that equal the one there and may all be written again.
  int repeatsAfter(const CellRow& next, int column, int last) const {
    int n = 0;
    const Cell cell = next[column - 1];
    for (int c = column + 1; c <= last; ++c, ++n) {
      const Cell other = next[c - 1];
      if (other.character != cell.character &&
          !(isBlank(other.character) && isBlank(cell.character)))
        break;
      if (!sameLook(other, cell, features_.colours) || penFor(other) != penFor(cell))
        break;
    }
    return n;
  }

  // True when the cells from `column` to the end all show as one background.
  // The first column from which the cells to the end of the row all show one background
  // (and not reversed), so that erasing the rest of the row draws them; 81 when none.
  int blankTailStart(const CellRow& next) const {
    const Pen& last = writer_.look(next[screenColumns - 1].attribute);
    if (last.reverse)
      return screenColumns + 1;
    const std::uint32_t blankKey = writer_.cellKey(next[screenColumns - 1]);
    int column = screenColumns + 1;
    while (column > 1 && isBlank(next[column - 2].character) &&
           writer_.cellKey(next[column - 2]) == blankKey)
      --column;
    return column;
  }

  static int nextDifference(const Mask& mask, int from) {
    for (int c = from; c <= screenColumns; ++c) {
      if (mask.test(static_cast<std::size_t>(c - 1)))
        return c;
    }
    return 0;
  }

  // What writing the gap cells costs, or nothing when one needs another pen.
  std::optional<std::size_t> reprintCost(int from, int to, const CellRow& next) const {
    std::size_t cost = 0;
    for (int c = from; c < to; ++c) {
      if (penFor(next[c - 1]) != shown_.pen)
        return std::nullopt;
      cost += glyphOf(next[c - 1]).size();
    }
    return cost;
  }

  // How to erase from `column` to the end of the grid's row in the current background, when
  // the terminal can: up to its edge only where that is column 80.
  std::string tailErase(int column) const {
    if (!features_.backColourErase)
      return {};
    if (gridSpansWidth())
      return "\x1b[K";
    if (features_.eraseCharacters)
      return csiCount(screenColumns + 1 - column, 'X');
    return {};
  }

  void eraseToEnd(int row, int column, const CellRow& next, const std::string& erase) {
    moveTo({row, column}, Then::erase);
    setPen(penFor(next[column - 1]));
    out_ += erase;
    for (int c = column; c <= screenColumns; ++c)
      record(row, c, next[c - 1]);
  }

  const ScreenWriter& writer_;
  const TerminalFeatures& features_;
  ShownScreen& shown_;
  std::string& out_;
};

void Painter::paintRow(int row, const CellRow& next, const Mask& mask) {
  int last = screenColumns;
  while (last > 0 && !mask.test(static_cast<std::size_t>(last - 1)))
    --last;
  const int blankTail = blankTailStart(next);
  int column = nextDifference(mask, 1);
  while (column != 0) {
    if (column >= blankTail) {
      const int n = last - column + 1;
      const std::size_t spaces =
          features_.repeatCharacter && n > 1 ? std::min<std::size_t>(n, 1 + repeatCost(n - 1)) : n;
      const std::string erase = tailErase(column);
      if (!erase.empty() && spaces > erase.size() + 2) {
        eraseToEnd(row, column, next, erase);
        return;
      }
    }
    const Cell cell = next[column - 1];
    put(row, column, cell);
    const int repeats = features_.repeatCharacter ? repeatsAfter(next, column, last) : 0;
    if (repeats > 0 && repeatCost(repeats) < glyphOf(cell).size() * repeats) {
      out_ += csiCount(repeats, 'b');
      for (int c = column + 1; c <= column + repeats; ++c)
        record(row, c, next[c - 1]);
      advance(row, column + repeats + 1);
      column += repeats;
    }
    const int following = nextDifference(mask, column + 1);
    if (following == 0)
      return;
    const int gapStart = column + 1;
    if (following > gapStart) {
      // A move along the row takes three bytes at the least: a reprint as short wins unweighed.
      constexpr std::size_t shortestMove = 3;
      const auto reprint = reprintCost(gapStart, following, next);
      if (reprint && (*reprint <= shortestMove ||
                      *reprint <= moveString({row, following}, Then::print).size())) {
        for (int c = gapStart; c < following; ++c)
          put(row, c, next[c - 1]);
      }
    }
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

RowChange rowChange(const ShownScreen& shown, int row, const CellRow& next,
                    const ScreenWriter& writer) {
  if (shown.stale[row].none() && sameBytes(shown.cells[row], next))
    return {};
  return differences(shown.cells[row], shown.stale[row], next, writer);
}

// The band of rows whose content moved up or down together, if scrolling it saves bytes.
// `stay` is what each row costs when nothing moves.
std::optional<BandMove> findBandMove(const ShownScreen& shown, const CellGrid& next,
                                     const std::array<long, screenRows>& stay,
                                     const ScreenWriter& writer) {
  std::array<std::uint64_t, screenRows> shownHash{};
  std::array<std::uint64_t, screenRows> nextHash{};
  for (int r = 0; r < screenRows; ++r) {
    shownHash[r] = rowHash(shown.cells[r]);
    nextHash[r] = rowHash(next[r]);
  }
  // sources[r]: the shown rows, nothing of them stale, that hold what row r is to hold.
  // Bit 24 + k of `shifts`: some row is found k rows below where it is to go.
  static_assert(screenRows <= 32 && 2 * screenRows - 1 <= 64);
  std::array<std::uint32_t, screenRows> sources{};
  std::uint64_t shifts = 0;
  for (int from = 0; from < screenRows; ++from) {
    if (shown.stale[from].any())
      continue;
    for (int r = 0; r < screenRows; ++r) {
      if (shownHash[from] == nextHash[r]) {
        sources[r] |= 1u << from;
        shifts |= std::uint64_t{1} << (from - r + screenRows - 1);
      }
    }
  }
  const std::uint8_t background = shown.pen ? shown.pen->background : 0;
  // In a terminal wider than the grid, scrolling starts from its own colours: see scrollBand.
  const bool exact = writer.features().backColourErase && shown.pen && !shown.pen->reverse &&
                     shown.size.columns == screenColumns;
  const Cell blankCell{' ', static_cast<std::uint8_t>(background << 4 | 7)};
  const std::uint32_t blankKey = writer.cellKey(blankCell);
  CellRow blankCells;
  blankCells.fill(blankCell);
  const std::uint64_t blankWord = wordAt(blankCells, 0);
  // What a row costs after it is blanked; worked out only for the rows a band exposes.
  std::array<long, screenRows> blankCosts{};
  std::array<bool, screenRows> blankCostKnown{};
  const auto blankCost = [&](int r) {
    if (!blankCostKnown[r]) {
      int count = screenColumns;
      if (exact) {
        count = 0;
        for (int word = 0; word < screenColumns; word += cellsPerWord) {
          if (wordAt(next[r], word) == blankWord)
            continue;
          for (int c = word; c < word + cellsPerWord; ++c)
            count += writer.cellKey(next[r][c]) != blankKey ? 1 : 0;
        }
      }
      blankCosts[r] = cellsCost(count);
      blankCostKnown[r] = true;
    }
    return blankCosts[r];
  };
  constexpr long overhead = 14;
  std::optional<BandMove> best;
  for (int k = -(screenRows - 1); k < screenRows; ++k) {
    if (k == 0 || (shifts >> (k + screenRows - 1) & 1) == 0)
      continue;
    const auto matches = [&](int row) {
      const int from = row + k;
      return from >= 1 && from <= screenRows && (sources[row - 1] >> (from - 1) & 1) != 0;
    };
    int r = 1;
    while (r <= screenRows) {
      if (!matches(r)) {
        ++r;
        continue;
      }
      const int a = r;
      while (r <= screenRows && matches(r))
        ++r;
      const int b = r - 1;
      long gain = -overhead;
      for (int row = a; row <= b; ++row)
        gain += stay[row - 1];
      const int n = k > 0 ? k : -k;
      const int exposedFirst = k > 0 ? b + 1 : a - n;
      // No blank cost is below zero: once a band cannot win even so, it is costed no further.
      for (int row = exposedFirst; row < exposedFirst + n; ++row)
        gain += stay[row - 1];
      const long toBeat = best ? best->gain : 0;
      for (int row = exposedFirst; row < exposedFirst + n && gain > toBeat; ++row)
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
    looks_[a] = lookOf(Cell{' ', attribute}, features.colours);
    blankKeys_[a] = visualKey(Cell{' ', attribute}, features.colours);
    glyphKeys_[a] = visualKey(Cell{'A', attribute}, features.colours) & 0xfffu;
  }
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    if (ScreenWriter::isBlank(c))
      glyphs_[code].assign(1, ' ');
    else if (features.glyphs == GlyphMode::utf8)
      glyphs_[code] = cp437ToUtf8(c);
    else
      glyphs_[code].assign(1, asciiStandIn(c));
  }
}

ScreenUpdate ScreenWriter::update(const ShownScreen& shown, const CellGrid& next) const {
  ScreenUpdate result{{}, shown};
  update(result.shown, next, result.bytes);
  return result;
}

void ScreenWriter::update(ShownScreen& now, const CellGrid& next, std::string& bytes) const {
  constexpr std::string_view syncStart = "\x1b[?2026h";
  bytes.clear();
  if (features_.synchronizedOutput)
    bytes += syncStart;
  const std::size_t start = bytes.size();
  Painter painter(*this, now, bytes);
  if (!now.known)
    painter.clearAll();
  std::array<RowChange, screenRows> changes;
  std::array<long, screenRows> stay{};
  bool changed = false;
  for (int r = 0; r < screenRows; ++r) {
    changes[r] = rowChange(now, r, next[r], *this);
    stay[r] = cellsCost(changes[r].count);
    changed = changed || changes[r].count > 0;
  }
  if (changed && features_.scrollRegion) {
    if (const auto band = findBandMove(now, next, stay, *this)) {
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
    bytes += "\x1b[?2026l";
}

std::string ScreenWriter::paintRows(const CellGrid& grid, TerminalSize size) const {
  const int rows = std::min(size.rows, screenRows);
  const int columns = std::min(size.columns, screenColumns);
  // Wider than the grid: each row is first erased whole in the terminal's own colours.
  const bool wider = size.columns > screenColumns;
  std::string out;
  std::optional<Pen> pen;
  for (int r = 0; r < rows; ++r) {
    const CellRow& row = grid[r];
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
      out += renditionChange(pen, want, features_.colours);
      pen = want;
      out += glyphs_[isBlank(row[c].character) ? ' ' : row[c].character];
    }
    if (end < columns) {
      Pen want = pen ? *pen : tail;
      want.background = tail.background;
      want.reverse = false;
      out += renditionChange(pen, want, features_.colours);
      pen = want;
      out += wider ? csiCount(columns - end, 'X') : std::string("\x1b[K");
    }
    if (r + 1 < rows)
      out += "\r\n";
  }
  out += "\x1b[0m";
  return out;
}

}  // namespace zorabel
