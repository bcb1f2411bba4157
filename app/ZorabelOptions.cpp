/*
 * Parses zorabel's arguments from left to right into a ZorabelCommand, and supplies its help text
 * and the note about a created book. Arguments that begin with a dash and have more after it are
 * options until "--" is met; others name the directory. The first mistake returns a usageError
 * command in which nothing parsed earlier survives, while help and version return at once.
 */
#include "app/ZorabelOptions.h"

#include <optional>

#include "programs/QuotedName.h"

namespace zorabel {

namespace {

constexpr std::string_view helpBody = R"(
Reads the book tomarind.rnd, in the current directory, on a screen of 80
columns and 25 rows: a contents menu (Up, Down, Enter), pages of twenty lines
(arrows, Page Up, Page Down, Home, End; Enter or Escape goes back), and Escape
in the menu to end.

  DIRECTORY    run in DIRECTORY, as if started there
  --terminal   show the reader in the terminal it is started from
  --window     show the reader in a window of its own
  --help       show this help and end
  --version    show the version and end

Exit status: 0 once the reader has been shown and has ended; 1 when there
is no terminal or display to show it in, or when this help cannot be
written; 2 when the command line is wrong or DIRECTORY cannot be entered.
See zorabel(1).
)";

// Gives nothing for other options, which the caller then reports as unknown.
std::optional<HostChoice> hostOption(std::string_view argument) {
  if (argument == "--terminal")
    return HostChoice::terminal;
  if (argument == "--window")
    return HostChoice::window;
  return std::nullopt;
}

bool isOption(std::string_view argument) {
  // A lone "-" is a name, as it is for most programs.
  return argument.size() > 1 && argument[0] == '-';
}

ZorabelCommand usageError(std::string problem) {
  ZorabelCommand command;
  command.action = CommandAction::usageError;
  command.problem = std::move(problem);
  return command;
}

}  // namespace

ZorabelCommand parseZorabelCommand(const std::vector<std::string_view>& arguments) {
  ZorabelCommand command;
  // After "--" even a dashed argument is a name: "-- -x" gives the directory "-x", and a second
  // "--" would be the directory "--".
  bool optionsEnded = false;
  for (const std::string_view argument : arguments) {
    if (!optionsEnded && isOption(argument)) {
      if (argument == "--") {
        optionsEnded = true;
      } else if (argument == "--help" || argument == "-h") {
        command.action = CommandAction::showHelp;
        return command;
      } else if (argument == "--version") {
        command.action = CommandAction::showVersion;
        return command;
      } else if (const auto host = hostOption(argument)) {
        // Repeating the same option is accepted; only a change from one explicit place to the
        // other is refused.
        if (command.host != HostChoice::automatic && command.host != *host)
          return usageError("--terminal and --window exclude each other");
        command.host = *host;
      } else {
        return usageError("unknown option " + quotedName(argument));
      }
    } else if (argument.empty()) {
      // An empty name must not be stored: an empty command.directory means that none was given,
      // both to the test below and to the code that enters the directory.
      return usageError("the directory name is empty");
    } else if (!command.directory.empty()) {
      return usageError("one directory at most, not also " + quotedName(argument));
    } else {
      command.directory = argument;
    }
  }
  return command;
}

std::string createdBookNote(const std::string& directory) {
  return "zorabel: no book was found in " + quotedName(directory) +
         "; an empty tomarind.rnd was created there\n";
}

ProgramAbout zorabelAbout() {
  return {"zorabel", zorabelUsage, helpBody};
}

}  // namespace zorabel
