// Test helpers for the terminfo reader: its values compared and printed, the same values
// read by ncurses' own library, and entries compiled by ncurses' tic.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "hosts/terminal/TerminalProfile.h"

namespace zorabel {

inline bool operator==(const TerminfoValues& a, const TerminfoValues& b) {
  return a.colours == b.colours && a.backColourErase == b.backColourErase &&
         a.autoMargins == b.autoMargins && a.eatNewlineGlitch == b.eatNewlineGlitch &&
         a.directColour == b.directColour && a.synchronizedOutput == b.synchronizedOutput &&
         a.changeScrollRegion == b.changeScrollRegion && a.scrollUp == b.scrollUp &&
         a.scrollDown == b.scrollDown && a.repeatCharacter == b.repeatCharacter &&
         a.eraseCharacters == b.eraseCharacters && a.columnAddress == b.columnAddress &&
         a.rowAddress == b.rowAddress;
}

// As terminfo source: the flags and strings present, and the colours.
inline std::ostream& operator<<(std::ostream& out, const TerminfoValues& values) {
  out << "colors#" << values.colours;
  const std::pair<bool, const char*> named[] = {
      {values.backColourErase, "bce"},     {values.autoMargins, "am"},
      {values.eatNewlineGlitch, "xenl"},   {values.directColour, "RGB"},
      {values.synchronizedOutput, "Sync"}, {values.changeScrollRegion, "csr"},
      {values.scrollUp, "indn"},           {values.scrollDown, "rin"},
      {values.repeatCharacter, "rep"},     {values.eraseCharacters, "ech"},
      {values.columnAddress, "hpa"},       {values.rowAddress, "vpa"}};
  for (const auto& [present, name] : named) {
    if (present)
      out << " " << name;
  }
  return out;
}

namespace testing {

inline std::string describe(const std::optional<TerminfoValues>& values) {
  if (!values)
    return "no entry";
  std::ostringstream out;
  out << *values;
  return out.str();
}

// What setupterm, tigetflag, tigetnum and tigetstr give for `term` in this process's
// environment, reduced as the reader reduces them; nothing when setupterm finds no entry.
std::optional<TerminfoValues> libtinfoValues(const std::string& term);

// The same in a child process, so that nothing libtinfo keeps from an earlier lookup (it
// reads HOME only once) decides this one; `environment` is applied there first.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;
std::optional<TerminfoValues> libtinfoValuesAfresh(const std::string& term,
                                                   const EnvironmentChanges& environment);

inline std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Standard output of a shell command that succeeded.
inline std::optional<std::string> outputOf(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return std::nullopt;
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, n);
  return pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

// Compiles terminfo source with ncurses' tic into `directory`, extended names kept.
inline bool ticCompile(const std::string& sourceFile, const std::string& directory) {
  const std::string command =
      "tic -x -o " + shellQuoted(directory) + " " + shellQuoted(sourceFile) + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace testing
}  // namespace zorabel
