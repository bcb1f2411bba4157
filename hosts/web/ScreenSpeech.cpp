/*
 * Turns character cells into UTF-8 rows and picks the ones worth speaking. Each screen's rows are
 * compared with those kept from the last call: a highlighted row goes first, then the rows a
 * scroll brought in, then the whole changed band. That memory is replaced on every call, whatever
 * is returned, so screens must come in the order they are shown.
 */
#include "hosts/web/ScreenSpeech.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "console/Cp437.h"

namespace zorabel {

namespace {

using Texts = std::array<std::string, screenRows>;

// Black on light grey: the PC's reverse video, which the menu's selection is drawn in.
bool inReverseVideo(const CellRow& row) {
  // Only the background bits count: 0x70 and the blinking 0xF0 both pass, 0x07 does not.
  return std::all_of(row.begin(), row.end(),
                     [](const Cell& cell) { return (cell.attribute & 0x70) == 0x70; });
}

int reverseVideoRow(const CellGrid& cells) {
  for (int row = 0; row < screenRows; ++row)
    if (inReverseVideo(cells[row]))
      return row + 1;
  return 0;
}

Texts textsOf(const CellGrid& cells) {
  Texts texts;
  for (int row = 0; row < screenRows; ++row)
    texts[row] = rowText(cells[row]);
  return texts;
}

// The rows [first, last] (from 0) moved up or down by `shift` from the screen before: where
// the new rows in that band are old ones moved, only the rows that came in are news.
std::optional<int> scrollShift(const Texts& before, const Texts& now, int first, int last) {
  // The bound keeps at least two rows overlapping, so a single chance match is no scroll. The
  // smallest shift wins, up before down.
  for (int shift = 1; shift < last - first; ++shift) {
    const bool up = std::equal(now.begin() + first, now.begin() + last + 1 - shift,
                               before.begin() + first + shift);
    if (up)
      return shift;
    const bool down =
        std::equal(now.begin() + first + shift, now.begin() + last + 1, before.begin() + first);
    if (down)
      return -shift;
  }
  return std::nullopt;
}

std::string joined(const Texts& texts, int first, int last) {
  std::string out;
  for (int row = first; row <= last; ++row) {
    if (texts[row].empty())
      continue;
    if (!out.empty())
      out += '\n';
    out += texts[row];
  }
  return out;
}

}  // namespace

std::string rowText(const CellRow& row) {
  std::string text;
  for (const Cell& cell : row)
    appendUtf8(text, cp437ToUnicode(cell.character));
  // An all-blank row finds npos, and npos + 1 wraps to 0, which erases the whole text.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string screenText(const CellGrid& cells) {
  std::string text;
  for (const CellRow& row : cells)
    text += rowText(row) + '\n';
  return text;
}

std::string ScreenSpeech::announce(const CellGrid& cells) {
  const Texts now = textsOf(cells);
  const int highlighted = reverseVideoRow(cells);
  const Texts before = std::exchange(texts_, now);
  // The exchange stands left of || so that it runs on every call.
  const bool moved = std::exchange(highlighted_, highlighted) != highlighted || !spoken_;
  spoken_ = true;
  if (highlighted != 0)
    return moved || before[highlighted - 1] != now[highlighted - 1] ? now[highlighted - 1] : "";
  int first = 0;
  while (first < screenRows && before[first] == now[first])
    ++first;
  if (first == screenRows)
    return "";
  int last = screenRows - 1;
  // Needs no bound: it stops at `first` at the latest, which is known to differ.
  while (before[last] == now[last])
    --last;
  // With the band 3 to 10, a shift of 2 speaks rows 9 and 10, one of -2 rows 3 and 4.
  if (const auto shift = scrollShift(before, now, first, last))
    return *shift > 0 ? joined(now, last + 1 - *shift, last)
                      : joined(now, first, first - 1 - *shift);
  return joined(now, first, last);
}

}  // namespace zorabel
