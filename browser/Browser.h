// One run of the browser on a host: start-up, the menu, and the way out.
#pragma once

#include <string>

#include "console/Host.h"

namespace zorabel {

// What a run leaves for its main to tell once the screen is given back.
struct RunOutcome {
  int status = 0;            // always 0
  bool bookCreated = false;  // no book file was found: an empty one was created
};

// Runs the program on `host` with the book file in `bookDirectory` until it ends; returns
// the exit status (always 0). Calls host.finish() before it returns.
int runBrowser(Host& host, const std::string& bookDirectory = ".");
// The same, with what the run learned of the book.
RunOutcome runBrowserFor(Host& host, const std::string& bookDirectory = ".");

}  // namespace zorabel
