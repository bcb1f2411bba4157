// The reader in a window of its own, and when an automatic start opens one.
#pragma once

#include <optional>
#include <string_view>

#include "app/ZorabelOptions.h"
#include "browser/Browser.h"
#include "data/ContentsTable.h"
#include "hosts/render/Scaling.h"

namespace zorabel {

enum class Shown { inTerminal, inWindow };

// `automatic` shows the reader in the terminal it was started from; with no terminal to run
// in (none at all, or TERM unset or dumb) but a display to open a window on, in a window.
Shown whereToShow(HostChoice choice, bool terminalUsable, bool displayThere);

// ZORABEL_ASPECT: "4:3" shows the picture as a monitor of its time did; anything else keeps
// square pixels.
Scaling scalingNamed(std::string_view aspect);

// Runs the reader in a window in the current directory, with the book's own contents when it
// has them; notShownStatus when no window can be opened.
RunOutcome runInWindow(std::optional<ContentsTable> ownContents);

}  // namespace zorabel
