// zorabel-replay: the program on a scripted, headless machine; every screen as JSON.
#include <cerrno>
#include <iostream>

#include "app/ReplayOptions.h"
#include "app/StandardStreams.h"
#include "browser/Browser.h"
#include "hosts/script/ScriptHost.h"

namespace {

constexpr std::string_view program = "zorabel-replay";

// Runs the script, its events on standard output; the exit status.
int replay(zorabel::ReplayCommand command) {
  // Checked first: the book file would otherwise take descriptor 1 and receive the events.
  if (!zorabel::standardOutputIsOpen())
    return zorabel::reportOutputFailure(program, EBADF);
  zorabel::occupyClosedStandardDescriptors();
  zorabel::ScriptHost host(command.options, std::move(command.steps), std::cout);
  zorabel::runBrowser(host);
  if (host.outputError() != 0)
    return zorabel::reportOutputFailure(program, host.outputError());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zorabel::ReplayCommand command = zorabel::parseReplayCommand(zorabel::argumentsOf(argc, argv));
  switch (command.action) {
    case zorabel::CommandAction::showHelp:
      return zorabel::printOnStandardOutput(program, zorabel::replayHelp());
    case zorabel::CommandAction::showVersion:
      return zorabel::printOnStandardOutput(program, zorabel::replayVersion());
    case zorabel::CommandAction::usageError:
      return zorabel::refuseCommandLine(program, command.problem, zorabel::replayUsage);
    case zorabel::CommandAction::run:
      break;
  }
  return replay(std::move(command));
}
