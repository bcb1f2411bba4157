// The command line of zorabel: where it shows the reader, the directory it runs in, or a
// request for its help or version. The reader itself takes nothing from it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "programs/CommandLine.h"

namespace zorabel {

// Where the reader is shown: `automatic` picks the terminal it is started from, or a window
// when there is none but a display.
enum class HostChoice { automatic, terminal, window };

struct ZorabelCommand {
  CommandAction action = CommandAction::run;
  HostChoice host = HostChoice::automatic;
  std::string directory;  // the directory to run in; empty: where it was started
  std::string problem;    // what is wrong, for a usage error
};

ZorabelCommand parseZorabelCommand(const std::vector<std::string_view>& arguments);

// The exit status when the reader could not be shown at all: no terminal, no display.
inline constexpr int notShownStatus = 1;

inline constexpr std::string_view zorabelUsage =
    "usage: zorabel [--terminal | --window] [DIRECTORY]\n";
// The line said on standard error after the end when no book was found in `directory` and
// an empty one was created there.
std::string createdBookNote(const std::string& directory);

// The name, usage line and help that --help and --version show.
ProgramAbout zorabelAbout();

}  // namespace zorabel
