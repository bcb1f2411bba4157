// One run of the browser on a host: start-up, the menu, and the way out.
#pragma once

#include "console/Host.h"

namespace zorabel {

// Runs the program on `host` in the current directory until it ends; the exit status
// (always 0). Calls host.finish() before it returns.
int runBrowser(Host& host);

}  // namespace zorabel
