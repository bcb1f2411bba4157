// What the programs' command lines have in common: what a command line asks for, and names
// made safe to print.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorabel {

// What a command line asks for.
enum class CommandAction { run, showHelp, showVersion, usageError };

// The arguments after the program's name.
std::vector<std::string_view> argumentsOf(int argc, char** argv);

// `text` in single quotes for a message, with every control character (C0, DEL, C1), quote,
// backslash and byte that is not UTF-8 written as an escape, so that no name a user gives can
// act on the terminal that shows the message.
std::string quoted(std::string_view text);

}  // namespace zorabel
