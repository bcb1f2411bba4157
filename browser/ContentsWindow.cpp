#include "browser/ContentsWindow.h"

#include "browser/ReaderState.h"
#include "console/Numbers.h"
#include "data/Contents.h"
#include "data/ContentsTable.h"

namespace zorabel {

void loadContentsTable(ReaderState& reader) {
  reader.contents = parseContentsItems(builtInContentsItems());
}

void drawContentsWindow(ReaderState& reader) {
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
}

}  // namespace zorabel
