// One run of the browser on a host: start-up, the menu, and the way out.
#pragma once

#include <optional>
#include <string>

#include "console/Host.h"
#include "data/ContentsTable.h"

namespace zorabel {

// Runs the program on `host` with the book file in `bookDirectory` until it ends; returns
// the exit status (always 0). Calls host.finish() before it returns. `ownContents`, the
// book's own contents when it has a contents file, stands in for the built-in table.
int runBrowser(Host& host, const std::string& bookDirectory = ".",
               std::optional<ContentsTable> ownContents = std::nullopt);

}  // namespace zorabel
