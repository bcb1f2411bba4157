#include "browser/ErrorTrap.h"

#include <string>

#include "browser/Session.h"

namespace zorabel {

namespace {

constexpr std::int16_t trapHz = 500;
constexpr float trapTicks = 8;
constexpr std::int32_t trapPauseSeconds = 4;

// What endProgram gives back before the run ends; also the middle of reportFailure.
void closeAndSilence(Session& session) {
  session.book.close();
  session.machine.tone().silence();
}

}  // namespace

void ErrorTrap::beginEnding() {
  lastFailure_ = 0;
  running_ = true;
}

void ErrorTrap::take(Session& session, const Failure& failure) {
  if (!armed_ || running_)
    reportFailure(session, failure);
  try {
    trap(session, failure);
  } catch (const Failure& during) {
    reportFailure(session, during);
  }
}

void ErrorTrap::trap(Session& session, const Failure& failure) {
  lastFailure_ = static_cast<std::uint16_t>(failure.number());
  running_ = true;
  Machine& machine = session.machine;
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
  endProgram(session);
}

void endProgram(Session& session) {
  session.trap.beginEnding();
  closeAndSilence(session);
  throw ProgramEnd{};
}

void reportFailure(Session& session, const Failure& failure) {
  session.trap.beginEnding();
  TextScreen& screen = session.machine.screen();
  std::string report(failure.message());
  if (!failure.where().empty())
    report += " in " + std::string(failure.where());
  screen.printLine("");
  screen.printLine(report);
  closeAndSilence(session);
  KeyInput& keys = session.machine.keys();
  if (session.machine.host().interactive()) {
    screen.printLine("");
    screen.printLine("Hit any key to return to system");
    while (!keys.pollKey().empty()) {
    }
    keys.waitKey();
    keys.pollKey();
  }
  throw ProgramEnd{};
}

}  // namespace zorabel
