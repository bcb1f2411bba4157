/*
 * Decides where the reader appears and runs it in a window. runInWindow builds the host, opens it
 * and only then gives it an icon and sound; a failed open returns before either, with a message on
 * standard error.
 */
#include "app/WindowRun.h"

#include <cstdlib>
#include <utility>

#include "browser/Browser.h"
#include "hosts/sound/SoundChoice.h"
#include "hosts/window/WindowHost.h"
#include "programs/StandardStreams.h"
#include "tools/Icon.h"

namespace zorabel {

Shown whereToShow(HostChoice choice, bool terminalUsable, bool displayThere) {
  switch (choice) {
    case HostChoice::terminal:
      return Shown::inTerminal;
    case HostChoice::window:
      return Shown::inWindow;
    case HostChoice::automatic:
      break;
  }
  // With neither a usable terminal nor a display the answer is still the terminal.
  return !terminalUsable && displayThere ? Shown::inWindow : Shown::inTerminal;
}

Scaling scalingNamed(std::string_view aspect) {
  return aspect == "4:3" ? Scaling::fourByThree : Scaling::wholeMultiple;
}

RunOutcome runInWindow(std::optional<ContentsTable> ownContents) {
  const char* aspect = std::getenv("ZORABEL_ASPECT");
  // getenv gives null when the variable is unset, and a string_view must not be made from null.
  WindowHost host(scalingNamed(aspect ? aspect : ""));
  if (const auto why = host.open()) {
    writeStandardError("zorabel: cannot open a window: " + *why + "\n");
    return RunOutcome{notShownStatus, false};
  }
  // The installed icon's smaller size, drawn the same way.
  constexpr int iconSize = 48;
  RgbaImage icon = iconImage(iconSize);
  host.useIcon({icon.width, std::move(icon.rgba)});
  // A window has no bell: with no sound device the tones are not heard.
  host.useSound(chooseSoundOutput({}));
  return runBrowserFor(host, ".", std::move(ownContents));
}

}  // namespace zorabel
