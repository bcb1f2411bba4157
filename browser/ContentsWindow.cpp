#include "browser/ContentsWindow.h"

#include "browser/Session.h"
#include "console/Numbers.h"
#include "data/Contents.h"
#include "data/ContentsTable.h"

namespace zorabel {

void loadContentsTable(Session& session) {
  session.contents = parseContentsItems(builtInContentsItems());
}

void drawContentsWindow(Session& session) {
  TextScreen& screen = session.machine.screen();
  const MenuState& menu = session.menu;
  const float last = menu.lastVisible;
  int row = 2;
  for (float number = menu.firstVisible; number <= last; number += 1) {
    ++row;
    const bool selected = number == menu.selection;
    if (selected)
      screen.setColor(0, 7);
    screen.locate(row, 1);
    screen.printLine(session.contents.entry(toInt16(number)).title);
    if (selected)
      screen.setColor(7, 0);
  }
}

}  // namespace zorabel
