/*
 * Checks how a failure ends the program, first through whole scripted runs and then by calling the
 * trap directly on a prepared screen. An installed trap prints its message at the cursor, pauses
 * and leaves by throwing ProgramEnd. If it is not installed, or is already ending, the failure
 * gets a plain report that waits for a key only when the host is interactive. The machine outlives
 * the throw in the direct tests, so the screen can still be examined afterwards.
 */
#include "browser/ErrorTrap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "browser/ReaderState.h"
#include "console/PcTimer.h"
#include "harness/BrowserRun.h"
#include "tests/support/ScreenText.h"

namespace zorabel {
namespace {

using namespace std::chrono_literals;

// Returns a reference into run, which must outlive it. Without a pause it records a failure and
// falls back to the last event, so the caller still has something to compute with.
const ScriptEvent& pauseScreen(const BrowserRun& run) {
  for (const auto& event : run.events) {
    if (event.kind == ScriptEvent::Kind::pauseWait)
      return event;
  }
  ADD_FAILURE() << "no pause";
  return run.last();
}

class UnopenableBook : public ::testing::Test {
 protected:
  // A directory under the book's name cannot be opened as a file, which makes every run in this
  // fixture fail at the book.
  UnopenableBook() { std::filesystem::create_directory(dir.path() / "tomarind.rnd"); }
  TempDirectory dir;
};

TEST_F(UnopenableBook, TrapBeepsShowsTheMessagePausesAndEnds) {
  const BrowserRun run = runBrowserScript(dir.path(), {"ahead:x"});
  ASSERT_EQ(run.last().kind, ScriptEvent::Kind::exit);
  const auto tones = run.tones();
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].hz, 500);
  EXPECT_EQ(tones[0].fineSteps, 264u);

  const Frame& screen = run.last().frame;
  EXPECT_EQ(rowChars(screen, 1), padded("           ZORABEL"));
  EXPECT_EQ(rowChars(screen, 3), padded("ERROR"));
  EXPECT_EQ(rowChars(screen, 4), padded("DATA FILE AND PROGRAM IN SAME DIRECTORY?"));
  EXPECT_TRUE(rowAttributes(screen, 3, 1, 80, 7));
  EXPECT_EQ(rowChars(screen, 5), padded(""));
  EXPECT_EQ(rowChars(screen, 25), padded("[ESC] - EXIT"));
  EXPECT_EQ(screen.cursor, (Position{7, 1}));

  // The bounds enclose 73 timer ticks of about 54.925 ms. A pause starting somewhere inside a tick
  // lasts more than 72 whole ticks (3954.6 ms) and at most 73 (4009.5 ms).
  const auto paused = run.last().at - pauseScreen(run).at;
  EXPECT_GE(paused, 3955ms) << "a key typed before the failure does not shorten the pause";
  EXPECT_LE(paused, 4010ms);
}

TEST_F(UnopenableBook, KeyDuringThePauseEndsItAndCutsTheTone) {
  const BrowserRun run = runBrowserScript(dir.path(), {"x"});
  ASSERT_EQ(run.last().kind, ScriptEvent::Kind::exit);
  // The scripted key arrives 100 ms into the wait, while the tone is still sounding, hence the
  // silence event just before the exit.
  EXPECT_EQ(run.last().at - pauseScreen(run).at, 100ms);
  EXPECT_EQ(run.events[run.events.size() - 2].kind, ScriptEvent::Kind::silence);
}

// The trap writes at the cursor, in whatever state the failing operation left the screen.
struct Layout {
  const char* what;
  Viewport viewport;
  Position cursor;
  std::vector<std::pair<int, std::string>> rows;  // rows expected afterwards
  Position after;
};

TEST(ErrorTrap, MessageFollowsTheCursorAndScrollsTheViewportInForce) {
  // Both cases start on the bottom row of the viewport, and the message scrolls it by four rows.
  // In the first, ERROR is written on row 24 and ends on row 20, while old row 7 moves up to row
  // 3. Rows 1 and 25 lie outside that viewport and must stay put. In the second the whole screen
  // scrolls, so row 5 reaches row 1.
  const Layout layouts[] = {
      {"page view, last row drawn",
       {3, 24},
       {24, 1},
       {{3, "row 7"},
        {19, "row 23"},
        {20, "ERROR"},
        {21, "DATA FILE AND PROGRAM IN SAME DIRECTORY?"},
        {22, ""},
        {24, ""},
        {1, "row 1"},
        {25, "row 25"}},
       {24, 1}},
      {"closing notice, wait line written",
       {1, 25},
       {25, 1},
       {{20, "row 24"},
        {21, "ERROR"},
        {22, "DATA FILE AND PROGRAM IN SAME DIRECTORY?"},
        {23, ""},
        {25, ""},
        {1, "row 5"}},
       {25, 1}},
  };
  for (const Layout& layout : layouts) {
    std::ostringstream json;
    ScriptHost host({}, {}, json);
    Machine machine(host);
    ReaderState reader(machine, ".");
    TextScreen& screen = machine.screen();
    for (int row = 1; row <= 25; ++row) {
      if (row == layout.cursor.row)
        continue;  // the row the cursor stands on is still empty
      screen.resetViewport();
      screen.locate(row, 1);
      screen.print("row " + std::to_string(row));
    }
    screen.setViewport(layout.viewport.top, layout.viewport.bottom);
    screen.locate(layout.cursor.row, layout.cursor.column);
    // Without this, take would give the plain report that the next test expects.
    reader.trap.installErrorTrap();
    EXPECT_THROW(reader.trap.take(reader, Failure(FailureCode::deviceIoError)), ProgramEnd);
    for (const auto& [row, text] : layout.rows) {
      EXPECT_EQ(rowChars(screen.frame(), row), padded(text)) << layout.what << ", row " << row;
    }
    EXPECT_EQ(screen.cursor(), layout.after) << layout.what;
    EXPECT_EQ(reader.trap.lastFailure(), 0) << layout.what;
  }
}

TEST(ErrorTrap, FailureTheTrapCannotTakeIsReportedPlainly) {
  // An unarmed trap and one already ending must behave alike. The second case keeps a failure
  // inside the trap from starting the trap again.
  for (const bool armed : {false, true}) {
    std::ostringstream json;
    ScriptHost host({}, {*parseScriptToken("ahead:a"), *parseScriptToken("k")}, json);
    Machine machine(host);
    ReaderState reader(machine, ".");
    if (armed) {
      reader.trap.installErrorTrap();
      reader.trap.beginEnding();  // as while the trap itself runs
    }
    machine.screen().locate(3, 1);
    EXPECT_THROW(reader.trap.take(reader, Failure(FailureCode::illegalFunctionCall, "locate")),
                 ProgramEnd);
    const Frame& frame = machine.screen().frame();
    // The report starts on the row below the cursor, 3 + 1, and the prompt follows two rows
    // further down.
    EXPECT_EQ(rowChars(frame, 4), padded("Illegal function call in locate"));
    EXPECT_EQ(rowChars(frame, 6), padded("Hit any key to return to system"));
    EXPECT_EQ(machine.keys().buffered(), 0u) << "the waiting key was dropped, the next taken";
    EXPECT_EQ(host.now(), 100ms) << "it waited for the key";
  }
}

TEST(ErrorTrap, RedirectedReportDoesNotWaitForAKey) {
  std::ostringstream json;
  ScriptOptions options;
  options.interactive = false;
  ScriptHost host(options, {}, json);
  Machine machine(host);
  ReaderState reader(machine, ".");
  EXPECT_THROW(reportFailure(reader, Failure(FailureCode::overflow)), ProgramEnd);
  EXPECT_EQ(rowChars(machine.screen().frame(), 2), padded("Overflow"));
  // The prompt would stand here, two rows below the message, if the report waited for a key.
  EXPECT_EQ(rowChars(machine.screen().frame(), 4), padded(""));
}

}  // namespace
}  // namespace zorabel
