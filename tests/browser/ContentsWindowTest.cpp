/*
 * Takes two readers of the same table through the same 400 random steps. One draws the contents
 * window as usual, while the other first has its record of the last drawing emptied, so it draws
 * everything. After each step the cells, cursors, colours and bell counts must agree, and the
 * growth of each screen's revision during the draw shows which reader wrote less. The steps depend
 * on a seeded generator and on the menu state, so the two runs stay comparable only while both
 * readers hold the same menu.
 */
#include "browser/ContentsWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>

#include "browser/ReaderState.h"
#include "data/ContentsTable.h"
#include "hosts/script/ScriptHost.h"

namespace zorabel {
namespace {

class BellCountingHost : public ScriptHost {
 public:
  explicit BellCountingHost(std::ostream& out) : ScriptHost({}, {}, out) {}
  void ringBell() override { ++bells; }
  int bells = 0;
};

// One reader on a host of its own.
struct WindowRig {
  explicit WindowRig(const ContentsTable& table) : host(out), machine(host), reader(machine, "") {
    reader.ownContents = table;
    loadContentsTable(reader);
    // Comes last, because the first window is worked out from reader.contents after the table has
    // been handed over and loaded.
    reader.menu = firstWindow(reader.contents);
  }
  TextScreen& screen() { return machine.screen(); }

  // Members are built in this order, whatever the constructor lists, and each of the later three
  // takes the one above it.
  std::ostringstream out;
  BellCountingHost host;
  Machine machine;
  ReaderState reader;
};

// Entries count from 1, so the default bellEntry of 0 matches none and no title rings.
ContentsTable tableOf(int count, int bellEntry = 0) {
  ContentsTable table;
  table.setCount(count);
  for (int n = 1; n <= count; ++n) {
    std::string title = "Entry " + std::to_string(n);
    if (n == bellEntry)
      title += '\a';
    table.entry(n).title = FixedTitle(title);
  }
  return table;
}

float upOrDown(std::mt19937& random) {
  return std::uniform_int_distribution(0, 1)(random) ? 1.0f : -1.0f;
}

// A step of the menu, or something else written on the screen between two draws.
void step(std::mt19937& random, WindowRig& rig) {
  MenuState& menu = rig.reader.menu;
  const float count = static_cast<float>(rig.reader.contents.count());
  // Scrolling moves both ends together, so the span stays constant. With 125 entries and a span of
  // 19, for example, the first visible entry can go no further than 106.
  const float span = menu.lastVisible - menu.firstVisible;
  // Of the 22 outcomes 14 try to move the highlight, about 255 of 400 steps, which leaves a wide
  // margin over the 100 asked for below.
  switch (std::uniform_int_distribution(0, 21)(random)) {
    case 0:
      rig.screen().locate(12, 7);
      rig.screen().print("x");
      break;
    case 1:
      rig.screen().setColor(14, 1);
      break;
    case 2:
      rig.screen().clearScreen();
      break;
    case 3:
      rig.screen().setViewport(1, 22);  // the window's last row now scrolls it
      break;
    case 4:
      rig.screen().resetViewport();
      break;
    case 5:
    case 6:
    case 7: {
      const float first = std::clamp(menu.firstVisible + upOrDown(random), 1.0f, count - span);
      menu.firstVisible = first;
      menu.lastVisible = first + span;
      menu.selection = std::clamp(menu.selection, first, first + span);
      break;
    }
    default:
      menu.selection =
          std::clamp(menu.selection + upOrDown(random), menu.firstVisible, menu.lastVisible);
  }
}

// Moving the highlight rewrites only the rows it changes, and leaves every cell, the cursor,
// the colours and the bells just as drawing the whole window does, whatever came between.
TEST(ContentsWindow, AHighlightMoveLeavesWhatTheWholeWindowWouldWriteAndWritesLess) {
  struct Case {
    const char* name;
    ContentsTable table;
    bool rewritesLess;
  };
  const Case cases[] = {
      {"125 entries", tableOf(125), true},
      {"20 entries", tableOf(20), true},
      {"7 entries and blank rows", tableOf(7), true},
      {"a title that rings", tableOf(40, 3), false},
  };
  for (const Case& c : cases) {
    WindowRig tried(c.table);
    WindowRig whole(c.table);
    drawContentsWindow(tried.reader);
    drawContentsWindow(whole.reader);
    std::mt19937 random(7);
    std::mt19937 sameRandom(7);
    int lessWritten = 0;
    for (int n = 0; n < 400; ++n) {
      step(random, tried);
      step(sameRandom, whole);
      // Read after the step, so that whatever the step itself wrote is not counted as drawing.
      const std::uint64_t triedBefore = tried.screen().revision();
      const std::uint64_t wholeBefore = whole.screen().revision();
      whole.reader.drawn = {};
      drawContentsWindow(tried.reader);
      drawContentsWindow(whole.reader);
      const TextScreen& a = tried.screen();
      const TextScreen& b = whole.screen();
      ASSERT_EQ(a.cells(), b.cells()) << c.name << ", step " << n;
      ASSERT_EQ(a.cursor(), b.cursor()) << c.name << ", step " << n;
      ASSERT_EQ(a.attribute(), b.attribute()) << c.name << ", step " << n;
      ASSERT_EQ(tried.host.bells, whole.host.bells) << c.name << ", step " << n;
      if (a.revision() - triedBefore < b.revision() - wholeBefore)
        ++lessWritten;
    }
    // Leaving out a row whose title rings would also leave out its bell, so for that table no draw
    // may write less.
    if (c.rewritesLess)
      EXPECT_GT(lessWritten, 100) << c.name;
    else
      EXPECT_EQ(lessWritten, 0) << c.name;
  }
}

}  // namespace
}  // namespace zorabel
