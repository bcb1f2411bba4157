// zorabel-replay: the program on a scripted, headless machine; every screen as JSON.
#include <charconv>
#include <cmath>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include "browser/Browser.h"
#include "hosts/script/ScriptHost.h"

namespace {

using zorabel::ScriptOptions;
using zorabel::ScriptStep;
using zorabel::TimeOfDay;

constexpr int usageStatus = 2;

template <typename Number>
std::optional<Number> parseNumber(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// HH:MM:SS.CC
std::optional<TimeOfDay> parseTimeOfDay(std::string_view text) {
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.')
    return std::nullopt;
  const auto hours = parseNumber<int>(text.substr(0, 2));
  const auto minutes = parseNumber<int>(text.substr(3, 2));
  const auto seconds = parseNumber<int>(text.substr(6, 2));
  const auto hundredths = parseNumber<int>(text.substr(9, 2));
  if (!hours || !minutes || !seconds || !hundredths)
    return std::nullopt;
  if (*hours > 23 || *minutes > 59 || *seconds > 59)
    return std::nullopt;
  return TimeOfDay{*hours, *minutes, *seconds, *hundredths};
}

int usage(std::string_view problem) {
  std::cerr << "zorabel-replay: " << problem << "\n"
            << "usage: zorabel-replay [--time HH:MM:SS.CC] [--flags N] [--gap S] KEY...\n";
  return usageStatus;
}

}  // namespace

int main(int argc, char** argv) {
  ScriptOptions options;
  std::vector<ScriptStep> steps;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--time" && hasValue) {
      const auto time = parseTimeOfDay(args[++i]);
      if (!time)
        return usage("bad --time (want HH:MM:SS.CC): " + std::string(args[i]));
      options.startTime = *time;
    } else if (arg == "--flags" && hasValue) {
      const auto flags = parseNumber<int>(args[++i]);
      if (!flags || *flags < 0 || *flags > 255)
        return usage("bad --flags: " + std::string(args[i]));
      options.flags = static_cast<std::uint8_t>(*flags);
    } else if (arg == "--gap" && hasValue) {
      const auto gap = parseNumber<double>(args[++i]);
      if (!gap || !std::isfinite(*gap) || *gap < 0)
        return usage("bad --gap: " + std::string(args[i]));
      options.gapSeconds = *gap;
    } else if (auto step = zorabel::parseScriptToken(arg)) {
      steps.push_back(*step);
    } else {
      return usage("bad key token: " + std::string(arg));
    }
  }
  zorabel::ScriptHost host(options, std::move(steps), std::cout);
  return zorabel::runBrowser(host);
}
