// ScreenSpeech: what a screen reader is told about a new screen. The canvas has no text of its
// own, so the page mirrors the rows and announces what moved: the row in reverse video where
// one is (the menu's selection), else the rows that changed, leaving out the rows a scroll
// only moved.
#pragma once

#include <array>
#include <string>

#include "console/Cell.h"

namespace zorabel {

// A row's characters as Unicode text, without its trailing blanks.
std::string rowText(const CellRow& row);

// The whole screen as text, one line a row.
std::string screenText(const CellGrid& cells);

class ScreenSpeech {
 public:
  // What to announce for `cells` after the screens before: empty when nothing worth saying
  // changed.
  std::string announce(const CellGrid& cells);

 private:
  std::array<std::string, screenRows> texts_{};
  int highlighted_ = 0;  // the row in reverse video last time, 0 for none
  bool spoken_ = false;
};

}  // namespace zorabel
