/*
 * Gives the programs' shared answers to a parsed command line: help, version or a usage error is
 * printed at once and its exit status returned, while an empty result lets the program run.
 */
#include "programs/CommandLine.h"

#include "programs/StandardStreams.h"

namespace zorabel {

std::vector<std::string_view> argumentsOf(int argc, char** argv) {
  std::vector<std::string_view> arguments;
  // Starts at 1 to skip the program's name; the views point into argv, which must outlive them.
  for (int i = 1; i < argc; ++i)
    arguments.emplace_back(argv[i]);
  return arguments;
}

std::string helpText(const ProgramAbout& about) {
  return std::string(about.usage) + std::string(about.helpBody);
}

std::string versionText(const ProgramAbout& about) {
  return std::string(about.name) + " " ZORABEL_VERSION "\n";
}

std::optional<int> answerCommandLine(const ProgramAbout& about, CommandAction action,
                                     std::string_view problem) {
  switch (action) {
    case CommandAction::showHelp:
      return printOnStandardOutput(about.name, helpText(about));
    case CommandAction::showVersion:
      return printOnStandardOutput(about.name, versionText(about));
    case CommandAction::usageError:
      return refuseCommandLine(about.name, problem, about.usage);
    case CommandAction::run:
      break;
  }
  return std::nullopt;
}

}  // namespace zorabel
