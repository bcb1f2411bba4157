#include "browser/ContentsWindow.h"

#include <algorithm>
#include <string>

#include "browser/ReaderState.h"
#include "console/Numbers.h"
#include "data/Contents.h"
#include "data/ContentsTable.h"

namespace zorabel {

namespace {

constexpr int windowRows = 20;
constexpr int firstWindowRow = 3;

}  // namespace

void loadContentsTable(ReaderState& reader) {
  if (reader.ownContents)
    reader.contents = *reader.ownContents;
  else
    parseContentsItems(builtInContentsItems(), reader.contents);
}

MenuState firstWindow(const ContentsTable& contents) {
  MenuState menu;
  menu.lastVisible = static_cast<float>(std::min(windowRows, contents.count()));
  return menu;
}

// Marked hot, as every key runs it: the linker keeps hot code together, on few pages.
[[gnu::hot]] void drawContentsWindow(ReaderState& reader) {
  TextScreen& screen = reader.machine.screen();
  const MenuState& menu = reader.menu;
  const float last = menu.lastVisible;
  int row = 2;
  for (float number = menu.firstVisible; number <= last; number += 1) {
    ++row;
    const bool selected = number == menu.selection;
    if (selected)
      screen.setColor(0, 7);
    screen.locate(row, 1);
    screen.printLine(reader.contents.entry(toInt16(number)).title);
    if (selected)
      screen.setColor(7, 0);
  }
  // Only a short contents leaves rows: they are blanked, as the page view may have used them.
  for (++row; row < firstWindowRow + windowRows; ++row) {
    screen.locate(row, 1);
    screen.printLine(std::string(titleWidth, ' '));
  }
}

}  // namespace zorabel
