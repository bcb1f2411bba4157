// One run of the browser on a host: start-up, the menu, and the way out.
#pragma once

#include <string>

#include "console/Host.h"

namespace zorabel {

// Runs the program on `host` with the book file in `bookDirectory` until it ends; returns
// the exit status (always 0). Calls host.finish() before it returns.
int runBrowser(Host& host, const std::string& bookDirectory = ".");

}  // namespace zorabel
