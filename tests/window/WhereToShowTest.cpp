/*
 * Checks the choice between window and terminal against a table of requests and surroundings, and
 * how a scaling's name becomes a `Scaling`.
 */
#include <gtest/gtest.h>

#include "app/WindowRun.h"

namespace zorabel {
namespace {

TEST(WhereToShow, AWindowWhenAskedOrWhenThereIsADisplayButNoTerminal) {
  struct Case {
    HostChoice choice;
    bool terminalUsable;
    bool displayThere;
    Shown shown;
  };
  const Case cases[] = {
      {HostChoice::automatic, true, true, Shown::inTerminal},
      {HostChoice::automatic, false, true, Shown::inWindow},
      {HostChoice::automatic, false, false, Shown::inTerminal},  // which says there is none
      {HostChoice::window, true, false, Shown::inWindow},
      {HostChoice::terminal, false, true, Shown::inTerminal},
  };
  for (const Case& c : cases) {
    // An explicit choice overrides both flags: a window is chosen even without a display, and the
    // terminal even when it is not usable.
    EXPECT_EQ(whereToShow(c.choice, c.terminalUsable, c.displayThere), c.shown)
        << static_cast<int>(c.choice) << " " << c.terminalUsable << " " << c.displayThere;
  }
}

TEST(WhereToShow, OnlyFourByThreeChangesTheAspect) {
  EXPECT_EQ(scalingNamed("4:3"), Scaling::fourByThree);
  // Empty and unknown names fall back to whole multiples.
  EXPECT_EQ(scalingNamed(""), Scaling::wholeMultiple);
  EXPECT_EQ(scalingNamed("16:9"), Scaling::wholeMultiple);
}

}  // namespace
}  // namespace zorabel
