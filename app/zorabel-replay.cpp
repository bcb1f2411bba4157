// zorabel-replay: the program on a scripted, headless machine; every screen as JSON.
#include <cerrno>
#include <iostream>

#include "app/ContentsBeside.h"
#include "app/ReplayOptions.h"
#include "browser/Browser.h"
#include "hosts/script/ScriptHost.h"
#include "programs/StandardStreams.h"

namespace {

constexpr std::string_view program = "zorabel-replay";

// Runs the script, its events on standard output; the exit status.
int replay(zorabel::ReplayCommand command) {
  // Checked first: the book file would otherwise take descriptor 1 and receive the events.
  if (!zorabel::standardOutputIsOpen())
    return zorabel::reportOutputFailure(program, EBADF);
  zorabel::holdClosedStandardDescriptors();
  auto contents = zorabel::contentsBeside(program);
  if (contents.refusal)
    return *contents.refusal;
  zorabel::ScriptHost host(command.options, std::move(command.steps), std::cout);
  zorabel::runBrowser(host, ".", std::move(contents.table));
  if (host.outputError() != 0)
    return zorabel::reportOutputFailure(program, host.outputError());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zorabel::ReplayCommand command = zorabel::parseReplayCommand(zorabel::argumentsOf(argc, argv));
  if (const auto status =
          zorabel::answerCommandLine(zorabel::replayAbout(), command.action, command.problem))
    return *status;
  return replay(std::move(command));
}
