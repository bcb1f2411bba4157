// Any argument list as zorabel-replay's command line, the arguments apart at NUL bytes: the
// options and key tokens are either read or refused with a reason, and a script that is read
// runs to its end on the script host, in a directory of the fuzzer's own with a small book.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/ReplayOptions.h"
#include "book/BookFile.h"
#include "browser/Browser.h"
#include "hosts/script/ScriptHost.h"

namespace {

using zorabel::ReplayCommand;
using zorabel::ScriptStep;

// More keys than this are read but not run: a run stays within a few milliseconds.
constexpr std::size_t longestRun = 64;

// A directory under the system's temporary one, with a book of numbered lines (past the
// first sections' start lines, so that pages open and the later sections read past the end).
class BookDirectory {
 public:
  BookDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorabel-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      std::abort();
    path_ = pattern;
    std::ofstream book(path_ / "tomarind.rnd", std::ios::binary);
    for (int line = 1; line <= 1200; ++line) {
      std::string record = "line " + std::to_string(line);
      record.resize(zorabel::recordSize, ' ');
      book << record;
    }
    if (!book)
      std::abort();
  }
  ~BookDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  BookDirectory(const BookDirectory&) = delete;
  BookDirectory& operator=(const BookDirectory&) = delete;
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

std::vector<std::string_view> argumentsIn(std::string_view data) {
  std::vector<std::string_view> arguments;
  if (data.empty())
    return arguments;
  for (std::size_t start = 0;;) {
    const std::size_t end = data.find('\0', start);
    arguments.push_back(data.substr(start, end - start));
    if (end == std::string_view::npos)
      return arguments;
    start = end + 1;
  }
}

// What a command that is to run must hold: steps and settings the host can take.
bool isRunnable(const ReplayCommand& command) {
  const double gap = command.options.gapSeconds;
  if (!std::isfinite(gap) || gap < 0 || gap > zorabel::maxStepSeconds)
    return false;
  for (const ScriptStep& step : command.steps) {
    if (!std::isfinite(step.seconds) || step.seconds < 0 || step.seconds > zorabel::maxStepSeconds)
      return false;
    if (step.press && step.seconds != 0)
      return false;
  }
  return true;
}

void run(ReplayCommand command, const BookDirectory& directory) {
  if (command.steps.size() > longestRun)
    command.steps.resize(longestRun);
  command.options.writeJson = false;
  std::ostringstream events;
  zorabel::ScriptHost host(command.options, std::move(command.steps), events);
  zorabel::runBrowser(host, directory.path());
  if (!events.str().empty())
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const BookDirectory directory;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ReplayCommand command = zorabel::parseReplayCommand(argumentsIn(text));
  switch (command.action) {
    case zorabel::CommandAction::usageError:
      if (command.problem.empty() || !command.steps.empty())
        std::abort();
      break;
    case zorabel::CommandAction::run:
      if (!isRunnable(command))
        std::abort();
      run(command, directory);
      break;
    default:
      break;
  }
  return 0;
}
