#include "browser/ClosingNotice.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>

#include "browser/ReaderState.h"
#include "console/Numbers.h"

namespace zorabel {

namespace {

struct NoticeBlock {
  int foreground;
  std::array<std::string_view, 7> rows;
  std::size_t count;
};

constexpr std::array<NoticeBlock, 4> noticeBlocks{{
    {14, {"The ZORABEL browser was written by Pollimar."}, 1},
    {13,
     {"", "The materials being browsed are provided free of charge through the",
      "kindness of Kestrine.", ""},
     4},
    {12,
     {"If this browser serves you well, please send a stamped envelope to the address",
      "listed below in return for a list of other DOS programs by: ", ""},
     3},
    {11,
     {" Pollimar", " 27 Quillon Row", " Hallowmere, Estwold", " Marrovia  EW4 9QZ", "",
      " Forum: pollimar@forum.example.net",
      " E-mail: pollimar@example.org                                     OCTOBER 1993"},
     7},
}};

constexpr double secondsPerDay = 86400;
constexpr std::int16_t countEnd = 10;
// A pass of the count; it need not come more often than the clock's resolution.
constexpr auto passSlice = std::chrono::milliseconds(10);

void writeNotice(TextScreen& screen) {
  for (const NoticeBlock& block : noticeBlocks) {
    screen.setColor(block.foreground);
    for (std::size_t row = 0; row < block.count; ++row)
      screen.printLine(block.rows[row]);
  }
}

void writeWaitLine(TextScreen& screen, std::int16_t elapsed) {
  screen.locate(24, 1);
  screen.print("PLEASE WAIT: ");
  screen.printNumber(elapsed);
  screen.printLine(" / 10");
}

// The count moves on once the readings lie half a second past it (the rounding rule). The
// passes before then cannot see it move, so the loop sleeps through them in whole passes and
// the count moves on at the same pass as it would without the sleep. The readings' rounding
// errors stay well below one pass, so the sleep never reaches past that pass.
Instant untilCountCanMove(double waited, std::int16_t count) {
  const double passesLeft =
      (count + 0.5 - waited) / std::chrono::duration<double>(passSlice).count();
  const auto skipped = static_cast<std::int64_t>(floorOf(passesLeft));
  return passSlice * std::max<std::int64_t>(1, skipped);
}

}  // namespace

double secondsBetween(double earlier, double later) {
  const double difference = later - earlier;
  return difference < 0 ? difference + secondsPerDay : difference;
}

void closingNotice(ReaderState& reader) {
  Machine& machine = reader.machine;
  TextScreen& screen = machine.screen();
  screen.resetViewport();
  screen.clearScreen();
  writeNotice(screen);
  const double noticeStart = machine.clock().timerSeconds();
  screen.setColor(7, 0);
  for (;;) {
    const double noticeNow = machine.clock().timerSeconds();
    const double waited = secondsBetween(noticeStart, noticeNow);
    const std::int16_t elapsed = toInt16(waited);
    writeWaitLine(screen, elapsed);
    if (elapsed >= countEnd)
      break;
    machine.yield(untilCountCanMove(waited, elapsed));
  }
  endProgram(reader);
}

}  // namespace zorabel
