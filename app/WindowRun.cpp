#include "app/WindowRun.h"

#include <cstdlib>

#include "browser/Browser.h"
#include "hosts/sound/SoundChoice.h"
#include "hosts/window/WindowHost.h"
#include "programs/StandardStreams.h"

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
  return !terminalUsable && displayThere ? Shown::inWindow : Shown::inTerminal;
}

Scaling scalingNamed(std::string_view aspect) {
  return aspect == "4:3" ? Scaling::fourByThree : Scaling::wholeMultiple;
}

RunOutcome runInWindow() {
  const char* aspect = std::getenv("ZORABEL_ASPECT");
  WindowHost host(scalingNamed(aspect ? aspect : ""));
  if (const auto why = host.open()) {
    writeStandardError("zorabel: cannot open a window: " + *why + "\n");
    return RunOutcome{notShownStatus, false};
  }
  // A window has no bell: with no sound device the tones are not heard.
  host.useSound(chooseSoundOutput({}));
  return runBrowserFor(host);
}

}  // namespace zorabel
