// Reads what the terminal profile is decided from: the process's environment and the few
// terminfo capabilities it needs, from the compiled database itself.
#pragma once

#include <optional>
#include <string>

#include "hosts/terminal/TerminalProfile.h"

namespace zorabel {

// The variables of this process's environment that say which terminal this is.
TerminalEnvironment readTerminalEnvironment();

// Nothing when no directory of the database has a well-formed entry for `term`.
std::optional<TerminfoValues> readTerminfo(const std::string& term);

}  // namespace zorabel
