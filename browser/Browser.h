// One run of the browser on a host: start-up, the menu, and the way out.
#pragma once

#include <optional>
#include <string>

#include "console/Host.h"
#include "data/ContentsTable.h"

namespace zorabel {

// What a run leaves for its main to tell once the screen is given back.
struct RunOutcome {
  int status = 0;            // always 0
  bool bookCreated = false;  // no book file was found: an empty one was created
};

// Runs the program on `host` with the book file in `bookDirectory` until it ends; returns
// the exit status (always 0). Calls host.finish() before it returns. `ownContents`, the
// book's own contents when it has a contents file, stands in for the built-in table.
int runBrowser(Host& host, const std::string& bookDirectory = ".",
               std::optional<ContentsTable> ownContents = std::nullopt);
// The same, with what the run learned of the book.
RunOutcome runBrowserFor(Host& host, const std::string& bookDirectory = ".",
                         std::optional<ContentsTable> ownContents = std::nullopt);

}  // namespace zorabel
