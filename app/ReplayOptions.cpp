/*
 * Parses the replay command line in one pass from left to right. parseReplayCommand hands each
 * valued option to readOption, which checks it with parseTimeOfDay, parseFlags or parseGap, and
 * gives other tokens to parseScriptToken, whose steps keep their order. The first mistake ends the
 * parse with a fresh usageError command. Only a complete parse reaches the check on the script's
 * total time.
 */
#include "app/ReplayOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "programs/QuotedName.h"

namespace zorabel {

namespace {

constexpr std::string_view helpBody = R"(
Runs zorabel in the current directory on a scripted machine with virtual
time, and prints every screen it waits at, every tone as it starts, and the
end, as JSON lines.

  --time HH:MM:SS.CC  the time of day at the start (12:00:00.00)
  --flags N           the keyboard-status byte at the start, 0 to 255
                      (0; 32 is Num Lock on)
  --gap S             seconds from the start of each wait for a key to the
                      key, 0 to 86400 (0.1)
  --help, --version   show this help, or the version, and end

Each KEY is one key press that the program reads: up down left right home
end pgup pgdn ins del enter esc tab backspace f1..f12; shift+, ctrl+ or alt+
before one of them, a letter or a digit; ctrl+break; shift ctrl alt capslock
numlock alone; any single character. ahead:KEY is typed while the program is
busy with the key before (and discarded by it); wait:S lets S seconds pass
before the next key. Names are read without regard to case.

Exit status: 0 when the program ends or the keys run out; 1 when the events
cannot be written; 2 when the command line is wrong.
See zorabel-replay(1).
)";

// from_chars would take a leading minus for a signed type; this test keeps it out, and rejects
// empty text.
bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Succeeds only when the number uses up the whole text: "12x" stops at the x and gives nothing, as
// does a value too large for Number.
template <typename Number>
std::optional<Number> parseNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

std::optional<int> twoDigits(std::string_view text) {
  if (text.size() != 2 || !allDigits(text))
    return std::nullopt;
  return (text[0] - '0') * 10 + (text[1] - '0');
}

// Read as an int and narrowed after the range test, so 256 is refused and not wrapped to 0.
std::optional<std::uint8_t> parseFlags(std::string_view text) {
  const auto flags = allDigits(text) ? parseNumber<int>(text) : std::nullopt;
  if (!flags || *flags > 255)
    return std::nullopt;
  return static_cast<std::uint8_t>(*flags);
}

// from_chars also reads "inf" and "nan"; NaN passes both range comparisons, so the isfinite test
// is what stops it.
std::optional<double> parseGap(std::string_view text) {
  const auto gap = parseNumber<double>(text);
  if (!gap || !std::isfinite(*gap) || *gap < 0 || *gap > maxStepSeconds)
    return std::nullopt;
  return *gap;
}

double scriptSeconds(const std::vector<ScriptStep>& steps, double gapSeconds) {
  double total = 0;
  for (const ScriptStep& step : steps) {
    if (!step.ahead)
      total += step.press ? gapSeconds : step.seconds;
  }
  return total;
}

ReplayCommand usageError(std::string problem) {
  ReplayCommand command;
  command.action = CommandAction::usageError;
  command.problem = std::move(problem);
  return command;
}

// Reads one option and its value into `command`; what is wrong with them, or nothing.
std::optional<std::string> readOption(ReplayCommand& command, std::string_view option,
                                      std::string_view value) {
  if (option == "--time") {
    const auto time = parseTimeOfDay(value);
    if (!time)
      return "bad --time (want HH:MM:SS.CC, 00:00:00.00 to 23:59:59.99): " + quotedName(value);
    command.options.startTime = *time;
  } else if (option == "--flags") {
    const auto flags = parseFlags(value);
    if (!flags)
      return "bad --flags (want 0 to 255): " + quotedName(value);
    command.options.flags = *flags;
  } else {
    // Reached for --gap alone, because the caller tests takesValue first; a new option named there
    // needs its own branch here.
    const auto gap = parseGap(value);
    if (!gap)
      return "bad --gap (want seconds from 0 to 86400): " + quotedName(value);
    command.options.gapSeconds = *gap;
  }
  return std::nullopt;
}

bool takesValue(std::string_view option) {
  return option == "--time" || option == "--flags" || option == "--gap";
}

}  // namespace

std::optional<TimeOfDay> parseTimeOfDay(std::string_view text) {
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.')
    return std::nullopt;
  const auto hours = twoDigits(text.substr(0, 2));
  const auto minutes = twoDigits(text.substr(3, 2));
  const auto seconds = twoDigits(text.substr(6, 2));
  const auto hundredths = twoDigits(text.substr(9, 2));
  if (!hours || !minutes || !seconds || !hundredths)
    return std::nullopt;
  // Hundredths need no test: two digits cannot exceed 99.
  if (*hours > 23 || *minutes > 59 || *seconds > 59)
    return std::nullopt;
  return TimeOfDay{*hours, *minutes, *seconds, *hundredths};
}

ReplayCommand parseReplayCommand(const std::vector<std::string_view>& arguments) {
  ReplayCommand command;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // Help and version end the parse at once: what follows is not looked at, but a mistake before
    // them has already been returned.
    if (argument == "--help" || argument == "-h") {
      command.action = CommandAction::showHelp;
      return command;
    }
    if (argument == "--version") {
      command.action = CommandAction::showVersion;
      return command;
    }
    if (takesValue(argument)) {
      if (i + 1 == arguments.size())
        return usageError(std::string(argument) + " needs a value");
      // The increment consumes the value whatever it looks like, so "--time --help" is a bad time
      // and not a request for help.
      if (auto problem = readOption(command, argument, arguments[++i]))
        return usageError(std::move(*problem));
    } else if (argument.starts_with("--")) {
      return usageError("unknown option " + quotedName(argument));
    } else if (auto step = parseScriptToken(argument)) {
      command.steps.push_back(std::move(*step));
    } else {
      return usageError("bad key token: " + quotedName(argument));
    }
  }
  // Left until after the loop because --gap may come after the keys and applies to all of them.
  if (scriptSeconds(command.steps, command.options.gapSeconds) > maxScriptSeconds)
    return usageError("the script's gaps and waits add up to more than 1e9 seconds");
  return command;
}

ProgramAbout replayAbout() {
  return {"zorabel-replay", replayUsage, helpBody};
}

}  // namespace zorabel
