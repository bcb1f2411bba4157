// What the programs' command lines have in common.
#pragma once

#include <string_view>
#include <vector>

namespace zorabel {

// What a command line asks for.
enum class CommandAction { run, showHelp, showVersion, usageError };

// The arguments after the program's name.
std::vector<std::string_view> argumentsOf(int argc, char** argv);

}  // namespace zorabel
