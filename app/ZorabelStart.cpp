/*
 * Settles what can end the program before the reader starts: the help, version or usage answer
 * first, then an explicit request for a window in a build without one, then the change of
 * directory. A returned status means stop; nothing means go on.
 */
#include "app/ZorabelStart.h"

#include <string>

#include "programs/QuotedName.h"
#include "programs/StandardStreams.h"

#ifdef _WIN32
#include <windows.h>

#include "book/Utf16.h"
#else
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace zorabel {

namespace {

// Enters `directory`: nothing, or why it cannot be entered as the message ends ("" where the
// system gives no reason in words).
std::optional<std::string> enterDirectory(const std::string& directory) {
#ifdef _WIN32
  const std::wstring wide = utf16Of(directory).value_or(std::wstring());
  if (!::SetCurrentDirectoryW(wide.c_str()))
    return std::string();
#else
  if (chdir(directory.c_str()) != 0)
    return std::string(": ") + std::strerror(errno);
#endif
  return std::nullopt;
}

}  // namespace

std::optional<int> settleCommandLine(const ZorabelCommand& command, WindowSupport window) {
  if (const auto status = answerCommandLine(zorabelAbout(), command.action, command.problem))
    return status;
  // An automatic choice passes even without window support.
  if (command.host == HostChoice::window && window == WindowSupport::absent) {
    writeStandardError("zorabel: this build has no window\n");
    return usageStatus;
  }
  holdClosedStandardDescriptors();
  if (command.directory.empty())
    return std::nullopt;
  if (const auto why = enterDirectory(command.directory)) {
    // The reason brings its own ": ", so the message ends with that and the system's words, or
    // right after the quoted name where there are none.
    writeStandardError("zorabel: cannot enter the directory " + quotedName(command.directory) +
                       *why + "\n");
    return usageStatus;
  }
  return std::nullopt;
}

}  // namespace zorabel
