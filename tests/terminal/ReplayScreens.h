// The screens zorabel must show, as zorabel-replay gives them for a list of keys.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/Cell.h"
#include "tests/support/BuiltPrograms.h"

namespace zorabel::testing {

inline bool programsAndBookBuilt() {
  return std::filesystem::exists(programPath("zorabel")) &&
         std::filesystem::exists(programPath("zorabel-replay")) &&
         std::filesystem::exists(sampleBook());
}

// One screen of the replay: where the program began to wait for a key, or where it ended.
struct ReplayScreen {
  std::string event;
  CellGrid cells{};
  Position cursor{};
};

// The strings of the JSON array `"name":[...]` in `line`; they hold no escapes.
inline std::vector<std::string> stringArray(const std::string& line, const std::string& name) {
  std::vector<std::string> out;
  std::size_t at = line.find("\"" + name + "\":[");
  if (at == std::string::npos)
    return out;
  at = line.find('[', at) + 1;
  while (at < line.size() && line[at] != ']') {
    const std::size_t open = line.find('"', at);
    const std::size_t close = line.find('"', open + 1);
    out.push_back(line.substr(open + 1, close - open - 1));
    at = close + 1;
    if (at < line.size() && line[at] == ',')
      ++at;
  }
  return out;
}

inline std::vector<std::uint8_t> hexBytes(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Runs zorabel-replay on `keys` in `directory`; its screen and exit events, in order.
inline std::vector<ReplayScreen> replayScreens(const std::filesystem::path& directory,
                                               const std::vector<std::string>& keys) {
  std::string command =
      "cd '" + directory.string() + "' && '" + programPath("zorabel-replay").string() + "'";
  for (const auto& key : keys)
    command += " " + key;
  std::vector<ReplayScreen> screens;
  FILE* output = popen(command.c_str(), "r");
  if (output == nullptr)
    return screens;
  std::string line;
  for (int c = std::fgetc(output); c != EOF; c = std::fgetc(output)) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    const auto chars = stringArray(line, "chars");
    const auto attrs = stringArray(line, "attrs");
    if (chars.size() == screenRows && attrs.size() == screenRows) {
      ReplayScreen screen;
      screen.event = line.find("\"event\":\"exit\"") != std::string::npos ? "exit" : "screen";
      const std::size_t cursor = line.find("\"cursor\":[");
      if (cursor != std::string::npos)
        std::sscanf(line.c_str() + cursor, "\"cursor\":[%d,%d]", &screen.cursor.row,
                    &screen.cursor.column);
      for (int r = 0; r < screenRows; ++r) {
        const auto rowChars = hexBytes(chars[r]);
        const auto rowAttrs = hexBytes(attrs[r]);
        for (int col = 0; col < screenColumns && col < static_cast<int>(rowChars.size()); ++col)
          screen.cells[r][col] = Cell{rowChars[col], rowAttrs[col]};
      }
      screens.push_back(screen);
    }
    line.clear();
  }
  pclose(output);
  return screens;
}

}  // namespace zorabel::testing
