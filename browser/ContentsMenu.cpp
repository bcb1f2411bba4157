#include "browser/ContentsMenu.h"

#include "browser/ClosingNotice.h"
#include "browser/CommandKeys.h"
#include "browser/ContentsWindow.h"
#include "browser/PageView.h"
#include "browser/ReaderState.h"
#include "data/ContentsTable.h"

namespace zorabel {

namespace {

constexpr float windowRows = 20;
constexpr std::int16_t menuToneHz = 500;
constexpr float menuToneTicks = 4;

void moveUp(MenuState& menu) {
  if (menu.selection > 1)
    menu.selection -= 1;
  if (menu.selection < menu.firstVisible && menu.firstVisible > 1) {
    menu.firstVisible -= 1;
    menu.lastVisible -= 1;
  }
}

// The window moves down from no further than the entry count less twenty, so that the last
// window ends on the last entry (106 to 125 for the built-in contents); a window of fewer
// than twenty entries holds them all and never moves.
void moveDown(MenuState& menu, float lastEntry) {
  const float lastMovingFirstVisible = lastEntry - windowRows;
  if (menu.selection < lastEntry)
    menu.selection += 1;
  if (menu.selection > menu.lastVisible && menu.firstVisible <= lastMovingFirstVisible) {
    menu.firstVisible += 1;
    menu.lastVisible += 1;
  }
}

}  // namespace

// Marked hot, as every key runs it: the linker keeps hot code together, on few pages.
[[gnu::hot]] void contentsMenu(ReaderState& reader) {
  for (;;) {
    const std::string key = readCommandKey(reader.machine.keys());
    if (key == keys::up) {
      moveUp(reader.menu);
    } else if (key == keys::down) {
      moveDown(reader.menu, static_cast<float>(reader.contents.count()));
    } else if (key == keys::enter) {
      pageView(reader);
    } else if (key == keys::escape) {
      closingNotice(reader);
    } else {
      reader.machine.tone().tone(menuToneHz, menuToneTicks);
      continue;
    }
    drawContentsWindow(reader);
  }
}

}  // namespace zorabel
