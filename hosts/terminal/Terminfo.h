// Reads the few terminfo capabilities the terminal profile needs.
#pragma once

#include <optional>
#include <string>

#include "hosts/terminal/TerminalProfile.h"

namespace zorabel {

// Nothing when terminfo has no entry for `term`.
std::optional<TerminfoValues> readTerminfo(const std::string& term, int terminalFd);

}  // namespace zorabel
