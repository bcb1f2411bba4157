// zorabel: the reader, in the terminal it is started from or in a window of its own.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/ContentsBeside.h"
#include "app/ZorabelStart.h"
#include "browser/Browser.h"
#include "hosts/terminal/Signals.h"
#include "hosts/terminal/TerminalHost.h"
#include "hosts/terminal/TerminalProfile.h"
#include "hosts/terminal/Terminfo.h"
#include "programs/StandardStreams.h"

#ifdef ZORABEL_HAVE_WINDOW
#include "app/WindowRun.h"
#endif

#ifdef ZORABEL_HAVE_SOUND
#include "hosts/sound/SoundChoice.h"
#endif

namespace {

// Nothing to run in: say so and fail, so that a script or a launcher can tell that the
// reader was never shown.
int refuse(const std::string& why) {
  zorabel::writeStandardError("zorabel: " + why + "\n");
  return zorabel::notShownStatus;
}

// Called once the screen is given back, so that what is said follows the last screen.
int tellOfTheRun(const zorabel::RunOutcome& outcome) {
  if (outcome.bookCreated)
    zorabel::writeStandardError(zorabel::createdBookNote(std::filesystem::current_path().string()));
  return outcome.status;
}

// The controlling terminal, so that redirected input or output does not matter; -1 when there
// is none.
int openControllingTerminal() {
  const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal >= 0 && !isatty(terminal)) {
    close(terminal);
    return -1;
  }
  return terminal;
}

#ifdef ZORABEL_HAVE_WINDOW
// A window where one is asked for, or where there is no terminal but a display.
bool showsInWindow(zorabel::HostChoice choice, const zorabel::TerminalEnvironment& environment,
                   bool terminalThere) {
  const bool terminalUsable = terminalThere && !zorabel::refusalFor(environment);
  const bool displayThere =
      std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
  return zorabel::whereToShow(choice, terminalUsable, displayThere) == zorabel::Shown::inWindow;
}
#endif

#ifdef ZORABEL_HAVE_WINDOW
constexpr auto windowSupport = zorabel::WindowSupport::present;
#else
constexpr auto windowSupport = zorabel::WindowSupport::absent;
#endif

}  // namespace

int main(int argc, char** argv) {
  const auto command = zorabel::parseZorabelCommand(zorabel::argumentsOf(argc, argv));
  if (const auto status = zorabel::settleCommandLine(command, windowSupport))
    return *status;
  auto contents = zorabel::contentsBeside("zorabel");
  if (contents.refusal)
    return *contents.refusal;
  const zorabel::TerminalEnvironment environment = zorabel::readTerminalEnvironment();
  // Opened once, for the choice of a window and then for the terminal host.
  const int terminal = openControllingTerminal();
#ifdef ZORABEL_HAVE_WINDOW
  if (showsInWindow(command.host, environment, terminal >= 0)) {
    if (terminal >= 0)
      close(terminal);
    return tellOfTheRun(zorabel::runInWindow(std::move(contents.table)));
  }
#endif
  if (const auto why = zorabel::refusalFor(environment))
    return refuse(*why);
  if (terminal < 0)
    return refuse("there is no terminal to run in; start zorabel from a terminal window");
  const auto profile = zorabel::decideProfile(environment, zorabel::readTerminfo(environment.term));
  zorabel::SignalWatch signals;
  zorabel::RunOutcome outcome;
  {
    zorabel::TerminalHost host(terminal, profile, signals);
#ifdef ZORABEL_HAVE_SOUND
    host.useSound(zorabel::chooseSoundOutput([&host] { host.ringBell(); }));
#endif
    host.start();
    outcome = zorabel::runBrowserFor(host, ".", std::move(contents.table));
  }
  const int status = tellOfTheRun(outcome);
  signals.dieOfNotedSignal();  // ended for a signal that ends a process: end as it would
  return status;
}
