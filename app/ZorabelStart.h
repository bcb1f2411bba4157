// What zorabel settles from its command line before the reader starts, on every system.
#pragma once

#include <optional>

#include "app/ZorabelOptions.h"

namespace zorabel {

// Whether this build can show the reader in a window.
enum class WindowSupport { absent, present };

// Help, version, a wrong command line, a window this build has not, the directory: the exit
// status when the program ends here, nothing when the reader is to start.
std::optional<int> settleCommandLine(const ZorabelCommand& command, WindowSupport window);

}  // namespace zorabel
