// The command line of zorabel-replay: the machine's settings and the script of keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/script/ScriptHost.h"
#include "programs/CommandLine.h"

namespace zorabel {

struct ReplayCommand {
  CommandAction action = CommandAction::run;
  ScriptOptions options;
  std::vector<ScriptStep> steps;
  std::string problem;  // what is wrong, for a usage error
};

// The most virtual time a script's gaps and waits may add up to (about 31 years), so the
// host's clock, counted in nanoseconds, keeps far from its limit.
inline constexpr double maxScriptSeconds = 1e9;

ReplayCommand parseReplayCommand(const std::vector<std::string_view>& arguments);
// HH:MM:SS.CC, two digits each, a time of day from 00:00:00.00 to 23:59:59.99.
std::optional<TimeOfDay> parseTimeOfDay(std::string_view text);

inline constexpr std::string_view replayUsage =
    "usage: zorabel-replay [--time HH:MM:SS.CC] [--flags N] [--gap S] KEY...\n";
// The name, usage line and help that --help and --version show.
ProgramAbout replayAbout();

}  // namespace zorabel
