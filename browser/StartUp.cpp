#include "browser/StartUp.h"

#include <string>

#include "browser/ContentsMenu.h"
#include "browser/ContentsWindow.h"
#include "browser/ReaderState.h"
#include "console/PcKeyboard.h"
#include "data/ContentsTable.h"

namespace zorabel {

namespace {

constexpr std::string_view titleLine = "           ZORABEL";
constexpr std::string_view creditLine = "                      browser by Pollimar";
constexpr std::string_view keyHint = "[ESC] - EXIT";

// With Num Lock off the keypad gives the cursor keys the menu and the page view answer.
// The whole byte is cleared, as it always was: Caps Lock and Insert go off too.
void settleNumLock(Machine& machine) {
  if ((machine.readKeyboardFlags() & keyboardFlag::numLock) == keyboardFlag::numLock)
    machine.writeKeyboardFlags(0);
}

void drawFrame(TextScreen& screen) {
  screen.locate(1, 1);
  screen.setColor(0, 1);
  screen.print(std::string(80, ' '));
  screen.locate(1, 1);
  screen.setColor(7);
  screen.printLine(titleLine);
  screen.setColor(4, 0);
  screen.printLine(creditLine);
  screen.locate(25, 1);
  screen.print(keyHint);
}

}  // namespace

void startUp(ReaderState& reader) {
  TextScreen& screen = reader.machine.screen();
  screen.clearScreen();
  reader.trap.installErrorTrap();
  settleNumLock(reader.machine);
  drawFrame(screen);
  screen.setViewport(3, 24);
  screen.setColor(7, 0);
  reader.book.openBookFile(reader.bookDirectory);
  loadContentsTable(reader);
  reader.menu = firstWindow(reader.contents);
  drawContentsWindow(reader);
  contentsMenu(reader);
}

}  // namespace zorabel
