/*
 * Checks the notice shown after Escape in the contents menu, from its text and colours to the
 * count in row 24 that ends the program. The count is the rounded number of seconds since the
 * start, and the tests check that arithmetic alone, then whole scripted runs, one of them across
 * midnight. A last test limits how often the program wakes while it counts.
 */
#include "browser/ClosingNotice.h"

#include <gtest/gtest.h>

#include <sstream>

#include "browser/Browser.h"
#include "console/Numbers.h"
#include "harness/BrowserRun.h"
#include "tests/support/ScreenText.h"

namespace zorabel {
namespace {

using namespace std::chrono_literals;

TEST(ClosingNotice, CountRoundsHalvesToEvenAndPassesMidnight) {
  struct Case {
    double earlier, later;
    std::int16_t count;
  };
  // Halves go to the even number: 2.5 gives 2 and 3.5 gives 4. A later time smaller than the
  // earlier one has passed midnight and gains a day of 86400 seconds: 4.5 + 86400 - 86395 = 9.5,
  // which gives 10.
  const Case cases[] = {
      {100, 102.5, 2},   {100, 103.5, 4},    {100, 109.49, 9},
      {100, 109.5, 10},  {100, 100.5, 0},    {100, 101.5, 2},
      {86399.5, 0.5, 1}, {86395.0, 4.5, 10}, {86399.9921875, 0.01f, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toInt16(secondsBetween(c.earlier, c.later)), c.count) << c.earlier << " " << c.later;
  }
}

// A viewport of rows 1 to 25 marks the notice. If none is found the last event is returned, so the
// caller has a frame to check either way.
const ScriptEvent& firstPresentAfterNotice(const BrowserRun& run) {
  for (const auto& event : run.events) {
    if (event.kind == ScriptEvent::Kind::present && event.frame.viewport == Viewport{1, 25}) {
      return event;
    }
  }
  return run.last();
}

void expectNotice(const Frame& screen) {
  struct Row {
    int row;
    std::uint8_t colour;
    std::string start;
  };
  const Row rows[] = {
      {1, 14, "The ZORABEL browser"},
      {2, 13, ""},
      {3, 13, "The materials being browsed"},
      {4, 13, "kindness of Kestrine."},
      {5, 13, ""},
      {6, 12, "If this browser"},
      {7, 12, "listed below in return for a list of other DOS programs by: "},
      {8, 12, ""},
      {9, 11, " Pollimar"},
      {13, 11, ""},
  };
  for (const Row& r : rows) {
    // Only the start of each row is compared, and the colour is checked under just those
    // characters.
    EXPECT_EQ(rowChars(screen, r.row).substr(0, r.start.size()), r.start) << "row " << r.row;
    for (std::size_t column = 1; column <= r.start.size(); ++column) {
      EXPECT_EQ(attributeAt(screen, r.row, static_cast<int>(column)), r.colour) << r.row;
    }
  }
  for (int row = 10; row <= 15; ++row) {
    if (row == 13)
      continue;
    EXPECT_EQ(rowChars(screen, row)[0], ' ') << "row " << row;
    EXPECT_TRUE(rowAttributes(screen, row, 1, 2, 11)) << "row " << row;
  }
  // The offset counts from 0, so these 14 characters are columns 67 to 80, the right edge of the
  // row.
  EXPECT_EQ(rowChars(screen, 15).substr(66, 14), "OCTOBER 1993  ") << "the release, at the end";
  for (int row = 16; row <= 23; ++row)
    EXPECT_EQ(rowChars(screen, row), padded(""));
  EXPECT_EQ(rowChars(screen, 25), padded(""));
}

TEST(ClosingNotice, EscapeShowsTheNoticeCountsToTenAndEnds) {
  TempDirectory dir;
  const BrowserRun run = runBrowserScript(dir.path(), {"esc", "ahead:x", "q", "enter"});
  ASSERT_EQ(run.last().kind, ScriptEvent::Kind::exit);
  const ScriptEvent& first = firstPresentAfterNotice(run);
  expectNotice(first.frame);
  EXPECT_EQ(rowChars(first.frame, 24), padded("PLEASE WAIT:  0  / 10"));

  const Frame& last = run.last().frame;
  expectNotice(last);
  EXPECT_EQ(rowChars(last, 24), padded("PLEASE WAIT:  10  / 10"));
  EXPECT_TRUE(rowAttributes(last, 24, 1, 22, 7));
  EXPECT_EQ(last.cursor, (Position{25, 1}));
  // The count reaches 10 by rounding at 9.5 seconds, not at 10, and the program ends there.
  const auto held = run.last().at - first.at;
  EXPECT_GE(held, 9500ms) << "keys pressed meanwhile did not shorten it";
  EXPECT_LT(held, 9520ms);
}

TEST(ClosingNotice, CountGoesOnAcrossMidnight) {
  TempDirectory dir;
  ScriptOptions options;
  // Five seconds before midnight, so the end is due at about 4.5 seconds into the new day.
  options.startTime = {23, 59, 55, 0};
  const BrowserRun run = runBrowserScript(dir.path(), {"esc"}, options);
  ASSERT_EQ(run.last().kind, ScriptEvent::Kind::exit);
  const Frame& last = run.last().frame;
  EXPECT_EQ(rowChars(last, 24), padded("PLEASE WAIT:  10  / 10"));
  EXPECT_LT(run.last().time, 10.0f) << "ended after midnight, on the count";
  expectNotice(last);
}

// Counts the busy waits the program makes, each one a wake of the processor on a real host.
class WakeCountingHost : public ScriptHost {
 public:
  using ScriptHost::ScriptHost;
  std::optional<KeyPress> nextKeyPress(std::optional<Instant> deadline, WaitReason why) override {
    // A deadline already reached needs no sleep and is not counted. The call then goes on to
    // ScriptHost, so the timing of the run stays the same.
    if (why == WaitReason::busy && deadline && *deadline > now())
      ++sleeps;
    return ScriptHost::nextKeyPress(deadline, why);
  }
  int sleeps = 0;
};

TEST(ClosingNotice, SleepsOnlyNearTheMomentsTheCountMoves) {
  TempDirectory dir;
  writeTestBook(dir.path(), 100);
  std::ostringstream json;
  ScriptOptions options;
  // The last frame is read from host.history() below.
  options.keepHistory = true;
  options.writeJson = false;
  WakeCountingHost host(options, {*parseScriptToken("esc")}, json);
  runBrowser(host, dir.path().string());
  EXPECT_EQ(rowChars(host.history().back().frame, 24), padded("PLEASE WAIT:  10  / 10"));
  // Waking each 10 ms for 9.5 seconds would make about 950 waits; 30 allows three for each move.
  EXPECT_LE(host.sleeps, 30) << "a few for each of the ten moves, not one each 10 ms";
}

}  // namespace
}  // namespace zorabel
