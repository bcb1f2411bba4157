/*
 * Turns a failure into a message and an orderly end of the run. take passes it to trap, or
 * straight to reportFailure when the trap is not armed or is already running. Both paths close the
 * book, silence the tone and leave by throwing ProgramEnd, which no handler here catches.
 */
#include "browser/ErrorTrap.h"

#include <string>

#include "browser/ReaderState.h"

namespace zorabel {

namespace {

constexpr std::int16_t trapHz = 500;
constexpr float trapTicks = 8;
constexpr std::int32_t trapPauseSeconds = 4;

// What endProgram gives back before the run ends; also the middle of reportFailure.
void closeAndSilence(ReaderState& reader) {
  reader.book.close();
  reader.machine.tone().silence();
}

}  // namespace

void ErrorTrap::beginEnding() {
  lastFailure_ = 0;
  running_ = true;
}

void ErrorTrap::take(ReaderState& reader, const Failure& failure) {
  if (!armed_ || running_)
    reportFailure(reader, failure);
  try {
    // Only a Failure raised while trapping is caught below; the ProgramEnd that closes trap passes
    // through.
    trap(reader, failure);
  } catch (const Failure& during) {
    reportFailure(reader, during);
  }
}

void ErrorTrap::trap(ReaderState& reader, const Failure& failure) {
  lastFailure_ = static_cast<std::uint16_t>(failure.number());
  running_ = true;
  Machine& machine = reader.machine;
  machine.tone().tone(trapHz, trapTicks);
  // The message goes where the cursor stands, in the colours in force.
  TextScreen& screen = machine.screen();
  screen.printLine("ERROR");
  screen.printLine("DATA FILE AND PROGRAM IN SAME DIRECTORY?");
  screen.printLine("");
  screen.printLine("");
  machine.keys().pause(trapPauseSeconds);
  lastFailure_ = 0;
  running_ = false;
  endProgram(reader);
}

void endProgram(ReaderState& reader) {
  // With running_ set first, a Failure raised while closing goes to reportFailure and not through
  // trap again.
  reader.trap.beginEnding();
  closeAndSilence(reader);
  throw ProgramEnd{};
}

void reportFailure(ReaderState& reader, const Failure& failure) {
  reader.trap.beginEnding();
  TextScreen& screen = reader.machine.screen();
  std::string report(failure.message());
  if (!failure.where().empty())
    report += " in " + std::string(failure.where());
  screen.printLine("");
  screen.printLine(report);
  closeAndSilence(reader);
  KeyInput& keys = reader.machine.keys();
  if (reader.machine.host().interactive()) {
    screen.printLine("");
    screen.printLine("Hit any key to return to system");
    // Keys typed earlier are dropped, so that the report stays up until a new press.
    while (!keys.pollKey().empty()) {
    }
    keys.waitKey();
    keys.pollKey();
  }
  throw ProgramEnd{};
}

}  // namespace zorabel
