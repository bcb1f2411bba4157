// Where a terminal's compiled terminfo entry is looked for, in the order ncurses looks.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zorabel {

// The environment variables that move the database (nothing when unset).
struct TerminfoPlaces {
  std::optional<std::string> terminfo;      // TERMINFO: one directory, searched first
  std::optional<std::string> home;          // HOME, for ~/.terminfo
  std::optional<std::string> terminfoDirs;  // TERMINFO_DIRS: directories separated by ':'
};

// The directory an empty element of TERMINFO_DIRS stands for: Debian's ncurses takes the one
// its tic writes to by default, of the machine's own entries.
inline constexpr const char* defaultTerminfoDirectory = "/etc/terminfo";

// term(5): the names of an entry take at most 128 bytes, so no single name is longer.
inline constexpr std::size_t longestTerminfoName = 128;

// The files that may hold `term`'s entry, to be tried in this order: in each directory the
// first-letter layout (x/xterm), then the hexadecimal one of case-blind file systems
// (78/xterm). None for a name that would reach outside a directory or is too long to be one.
std::vector<std::string> terminfoFilesFor(const std::string& term, const TerminfoPlaces& places);

}  // namespace zorabel
