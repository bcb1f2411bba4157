// The key tokens of a script: "down", "alt+f1", "ctrl+break", "shift", "x", "ahead:esc"...
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/Host.h"

namespace zorabel {

// One step of a script: a key press, or (without one) a stretch of time with no key.
struct ScriptStep {
  std::optional<KeyPress> press;
  // Typed while the program is still busy with the key before, ahead of its next read.
  bool ahead = false;
  // Caps Lock, Num Lock and Insert toggle their bit of the keyboard-status byte.
  std::uint8_t togglesFlag = 0;
  // For a step without a press: how long it lets pass.
  double seconds = 0;
};

// The longest stretch one step may stand for (a wait, or the gap before a key): a day.
inline constexpr double maxStepSeconds = 86400;

// The step a token stands for, or nothing for a token that names no key. Names are read
// without regard to case.
std::optional<ScriptStep> parseScriptToken(std::string_view token);

}  // namespace zorabel
