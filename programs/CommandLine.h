// What the programs' command lines have in common.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorabel {

// What a command line asks for.
enum class CommandAction { run, showHelp, showVersion, usageError };

// The arguments after the program's name.
std::vector<std::string_view> argumentsOf(int argc, char** argv);

// What a program says of itself: its name, its usage line and what its help adds to it.
struct ProgramAbout {
  std::string_view name;
  std::string_view usage;
  std::string_view helpBody;
};

// The usage line and the help body; the name and the version on a line.
std::string helpText(const ProgramAbout& about);
std::string versionText(const ProgramAbout& about);

// Answers help, version and a wrong command line: the exit status, or nothing when the
// command line asks the program to run.
std::optional<int> answerCommandLine(const ProgramAbout& about, CommandAction action,
                                     std::string_view problem);

}  // namespace zorabel
