#include "browser/ContentsWindow.h"

#include <algorithm>

#include "browser/ReaderState.h"
#include "console/Numbers.h"
#include "data/Contents.h"
#include "data/ContentsTable.h"

namespace zorabel {

namespace {

constexpr int windowRows = 20;
constexpr int firstWindowRow = 3;
constexpr int lastWindowRow = firstWindowRow + windowRows - 1;

bool allTitlesWriteInPlace(const ContentsTable& contents) {
  for (int number = 1; number <= contents.count(); ++number) {
    if (!writesInPlace(contents.entry(number).title))
      return false;
  }
  return true;
}

// Marked hot, as every key runs it: the linker keeps hot code together, on few pages.
[[gnu::hot]] void drawEntry(ReaderState& reader, int row, float number) {
  TextScreen& screen = reader.machine.screen();
  const bool selected = number == reader.menu.selection;
  if (selected)
    screen.setColor(0, 7);
  screen.locate(row, 1);
  screen.printLine(reader.contents.entry(toInt16(number)).title);
  if (selected)
    screen.setColor(7, 0);
}

void drawBlankRow(TextScreen& screen, int row) {
  const FixedTitle blank;
  screen.locate(row, 1);
  screen.printLine(blank);
}

// A row as the whole window writes it: its entry, highlighted when selected, or blank past the
// last entry, which only a short contents leaves (the page view may have used the row).
[[gnu::hot]] void drawWindowRow(ReaderState& reader, int row) {
  const float number = reader.menu.firstVisible + static_cast<float>(row - firstWindowRow);
  if (number <= reader.menu.lastVisible)
    drawEntry(reader, row, number);
  else
    drawBlankRow(reader.machine.screen(), row);
}

void drawWholeWindow(ReaderState& reader) {
  for (int row = firstWindowRow; row <= lastWindowRow; ++row)
    drawWindowRow(reader, row);
}

bool inWindow(const MenuState& menu, float number) {
  return number >= menu.firstVisible && number <= menu.lastVisible;
}

int rowOf(const MenuState& menu, float number) {
  return firstWindowRow + toInt16(number - menu.firstVisible);
}

// Each row writes only itself, in the normal colours, without scrolling: rewriting some rows
// then leaves the same screen as writing them all.
bool rowsStandAlone(const ReaderState& reader) {
  const TextScreen& screen = reader.machine.screen();
  const Viewport view = screen.viewport();
  return reader.titlesWriteInPlace && screen.foreground() == 7 && screen.background() == 0 &&
         view.top <= firstWindowRow && view.bottom > lastWindowRow;
}

// True when nothing was written since the window was last drawn and it has not moved since.
bool windowStillShown(const ReaderState& reader) {
  const DrawnWindow& drawn = reader.drawn;
  return drawn.recorded && drawn.revision == reader.machine.screen().revision() &&
         drawn.menu.firstVisible == reader.menu.firstVisible &&
         drawn.menu.lastVisible == reader.menu.lastVisible;
}

// The rows whose highlight changed, then the last row, which the whole window writes last, so
// that the cursor ends where it would.
void moveHighlight(ReaderState& reader) {
  const MenuState& menu = reader.menu;
  const float was = reader.drawn.menu.selection;
  if (was != menu.selection && inWindow(menu, was))
    drawWindowRow(reader, rowOf(menu, was));
  if (inWindow(menu, menu.selection))
    drawWindowRow(reader, rowOf(menu, menu.selection));
  drawWindowRow(reader, lastWindowRow);
}

}  // namespace

void loadContentsTable(ReaderState& reader) {
  if (reader.ownContents)
    reader.contents = *reader.ownContents;
  else
    parseContentsItems(builtInContentsItems(), reader.contents);
  reader.titlesWriteInPlace = allTitlesWriteInPlace(reader.contents);
  reader.drawn = {};
}

MenuState firstWindow(const ContentsTable& contents) {
  MenuState menu;
  menu.lastVisible = static_cast<float>(std::min(windowRows, contents.count()));
  return menu;
}

[[gnu::hot]] void drawContentsWindow(ReaderState& reader) {
  const bool standAlone = rowsStandAlone(reader);
  if (standAlone && windowStillShown(reader))
    moveHighlight(reader);
  else
    drawWholeWindow(reader);
  reader.drawn = {standAlone, reader.machine.screen().revision(), reader.menu};
}

}  // namespace zorabel
