/*
 * Turns one script token into a step: a key press with the two bytes the PC keyboard would store,
 * a wait, or nothing when the token cannot be read. parseScriptToken lowers the case of names,
 * takes off a "wait:" or "ahead:" prefix and passes key tokens to keyStep. That tries named keys
 * first, then lone modifiers and locks, then modifier combinations, and last a single typed
 * character. A press that stores no key is still a valid step, unlike an empty result.
 */
#include "hosts/script/ScriptKeys.h"

#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <utility>

#include "console/Cp437.h"
#include "console/PcKeyboard.h"

namespace zorabel {

namespace {

// The table below fills these by position, so their order must match its columns.
struct NamedKey {
  BufferedKey plain, shift, ctrl, alt;
};

// An extended key: the character byte is 0 and the code goes in the scan byte.
constexpr BufferedKey ext(int code) {
  return {0, static_cast<std::uint8_t>(code)};
}
constexpr BufferedKey chr(int character, int scan) {
  return {static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scan)};
}

// What the PC keyboard stores for each named key, alone and with each modifier. The codes
// the program drops (Ctrl+Up, Alt+Enter, ...) are stored all the same.
const std::map<std::string_view, NamedKey>& namedKeys() {
  // Built at the first call and shared afterwards; its keys are views of string literals, which
  // outlive it.
  static const std::map<std::string_view, NamedKey> table = [] {
    std::map<std::string_view, NamedKey> keys{
        {"up", {ext(72), ext(72), ext(141), ext(152)}},
        {"down", {ext(80), ext(80), ext(145), ext(160)}},
        {"left", {ext(75), ext(75), ext(115), ext(155)}},
        {"right", {ext(77), ext(77), ext(116), ext(157)}},
        {"home", {ext(71), ext(71), ext(119), ext(151)}},
        {"end", {ext(79), ext(79), ext(117), ext(159)}},
        {"pgup", {ext(73), ext(73), ext(132), ext(153)}},
        {"pgdn", {ext(81), ext(81), ext(118), ext(161)}},
        {"ins", {ext(82), ext(82), ext(146), ext(162)}},
        {"del", {ext(83), ext(83), ext(147), ext(163)}},
        {"enter", {chr(13, 28), chr(13, 28), chr(10, 28), ext(28)}},
        {"esc", {chr(27, 1), chr(27, 1), chr(27, 1), ext(1)}},
        {"tab", {chr(9, 15), ext(15), ext(148), ext(165)}},
        {"backspace", {chr(8, 14), chr(8, 14), chr(127, 14), ext(14)}},
    };
    static constexpr std::array<std::string_view, 12> functionKeys{
        "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12"};
    // F1 to F10 are consecutive in each column: F5 (n = 4) gives 63, 88, 98 and 108.
    for (int n = 0; n < 10; ++n) {
      keys[functionKeys[n]] = {ext(59 + n), ext(84 + n), ext(94 + n), ext(104 + n)};
    }
    // F11 and F12 have pairs of their own: F12 gives 134, 136, 138 and 140.
    for (int n = 0; n < 2; ++n) {
      keys[functionKeys[10 + n]] = {ext(133 + n), ext(135 + n), ext(137 + n), ext(139 + n)};
    }
    return keys;
  }();
  return table;
}

// Scan codes of the letter keys, a to z.
constexpr std::array<std::uint8_t, 26> letterScans{30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                   36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                   31, 20, 22, 47, 17, 45, 21, 44};

// Expects a lower-case letter, and takes any modifier other than shift and ctrl as alt.
std::optional<BufferedKey> letterOrDigit(char c, std::string_view modifier) {
  if (c >= 'a' && c <= 'z') {
    const std::uint8_t scan = letterScans[static_cast<std::size_t>(c - 'a')];
    if (modifier == "shift")
      return chr(c - 32, scan);
    // Ctrl+C stores character 3 with scan code 46.
    if (modifier == "ctrl")
      return chr(c - 'a' + 1, scan);
    return ext(scan);  // alt
  }
  if (c >= '0' && c <= '9') {
    const int digit = c - '0';
    // The digit row runs from 1 to 9 and then 0, so 1 has scan code 2, 9 has 10 and 0 has 11.
    const int scan = digit == 0 ? 11 : digit + 1;
    if (modifier == "shift")
      return chr(")!@#$%^&*("[digit], scan);
    // Alt+1 is 120 and Alt+9 is 128; Alt+0 follows them at 129.
    if (modifier == "alt")
      return ext(digit == 0 ? 129 : 119 + digit);
    if (digit == 2)
      return ext(3);
    if (digit == 6)
      return chr(30, scan);
    return std::nullopt;  // Ctrl with another digit stores nothing
  }
  return std::nullopt;
}

// An empty result means an unknown combination, while a press with no key inside means a real one
// that stores nothing: "ctrl+5" is the second kind.
std::optional<KeyPress> modifiedKey(std::string_view modifier, std::string_view name) {
  const auto named = namedKeys().find(name);
  if (named != namedKeys().end()) {
    const NamedKey& key = named->second;
    if (modifier == "shift")
      return KeyPress{key.shift};
    if (modifier == "ctrl")
      return KeyPress{key.ctrl};
    return KeyPress{key.alt};
  }
  if (name.size() == 1 &&
      ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9'))) {
    return KeyPress{letterOrDigit(name[0], modifier)};
  }
  // Break does store an entry, with both bytes zero, so it differs from a press that stores
  // nothing.
  if (modifier == "ctrl" && name == "break")
    return KeyPress{BufferedKey{0, 0}};
  return std::nullopt;
}

// One character typed as it stands: its code page 437 code.
std::optional<KeyPress> typedCharacter(std::string_view token) {
  // The cast keeps bytes from 0x80 up positive where char is signed, as the range tests below
  // need.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(token[i]); };
  char32_t c = 0;
  std::size_t length = 0;
  if (token.empty())
    return std::nullopt;
  // The first byte of a UTF-8 character tells its length and holds its highest bits.
  if (byte(0) < 0x80) {
    c = byte(0), length = 1;
  } else if ((byte(0) & 0xE0) == 0xC0) {
    c = byte(0) & 0x1Fu, length = 2;
  } else if ((byte(0) & 0xF0) == 0xE0) {
    c = byte(0) & 0x0Fu, length = 3;
  } else if ((byte(0) & 0xF8) == 0xF0) {
    c = byte(0) & 0x07u, length = 4;
  } else {
    return std::nullopt;
  }
  // Refuses both a cut-off character and text longer than one character, such as "ab".
  if (token.size() != length)
    return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80)
      return std::nullopt;
    // Each further byte adds six bits: C3 A9 gives 3, then 3 * 64 + 41 = 233, which is é.
    c = (c << 6) | (byte(i) & 0x3Fu);
  }
  const auto code = unicodeToCp437(c);
  if (!code || *code < 32)
    return std::nullopt;
  return KeyPress{BufferedKey{*code, 0}};
}

std::optional<double> parseSeconds(std::string_view text) {
  double seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // The number must fill the text: "1.5" passes, "1.5s" and an empty text do not.
  if (error != std::errc{} || end != text.data() + text.size())
    return std::nullopt;
  // from_chars also reads "inf" and "nan", and a NaN would slip through both comparisons.
  if (!std::isfinite(seconds) || seconds < 0 || seconds > maxStepSeconds)
    return std::nullopt;
  return seconds;
}

// Names are read without regard to case; a single character stands for itself ("A" types A).
std::string lowerCaseName(std::string_view token) {
  std::string name(token);
  // Tested before any lowering, or "A" would type a.
  if (typedCharacter(token))
    return name;
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

std::uint8_t heldBit(std::string_view modifier) {
  if (modifier == "shift")
    return keyboardFlag::leftShift;
  if (modifier == "ctrl")
    return keyboardFlag::ctrl;
  return keyboardFlag::alt;
}

// The bits of the keyboard-status byte that a press of key `name` flips, by the PC keyboard's
// own rule, with `held` the modifier the token names: Caps Lock, Num Lock and Insert (not
// with Alt) flip theirs.
std::uint8_t toggledBy(std::string_view name, std::uint8_t held = 0) {
  static constexpr std::pair<std::string_view, PcKey> toggling[] = {
      {"ins", PcKey::insert}, {"capslock", PcKey::capsLock}, {"numlock", PcKey::numLock}};
  for (const auto& [keyName, key] : toggling) {
    // The exclusive or cancels bits that are set both before and after the press, so a held
    // modifier is not reported as a toggle.
    if (keyName == name)
      return static_cast<std::uint8_t>(flagsAfterPress(key, held) ^ held);
  }
  return 0;
}

std::optional<ScriptStep> keyStep(std::string_view token) {
  const auto named = namedKeys().find(token);
  if (named != namedKeys().end())
    return ScriptStep{KeyPress{named->second.plain}, false, toggledBy(token)};
  // A modifier alone stores no key, but the press is present, so the step is not taken for a wait.
  if (token == "shift" || token == "ctrl" || token == "alt")
    return ScriptStep{KeyPress{}};
  if (token == "capslock" || token == "numlock")
    return ScriptStep{KeyPress{}, false, toggledBy(token)};
  // A plus sign counts as a separator only with text on both sides, so "+" alone is still typed as
  // a character.
  const std::size_t plus = token.find('+');
  if (plus != std::string_view::npos && plus > 0 && plus + 1 < token.size()) {
    const std::string_view modifier = token.substr(0, plus);
    const std::string_view name = token.substr(plus + 1);
    if (modifier == "shift" || modifier == "ctrl" || modifier == "alt") {
      if (auto press = modifiedKey(modifier, name))
        return ScriptStep{*press, false, toggledBy(name, heldBit(modifier))};
      return std::nullopt;
    }
  }
  if (auto press = typedCharacter(token))
    return ScriptStep{*press};
  return std::nullopt;
}

}  // namespace

std::optional<ScriptStep> parseScriptToken(std::string_view token) {
  const std::string name = lowerCaseName(token);
  const std::string_view lowered = name;
  if (lowered.starts_with("wait:")) {
    const auto seconds = parseSeconds(lowered.substr(5));
    if (!seconds)
      return std::nullopt;
    ScriptStep step;
    step.seconds = *seconds;
    return step;
  }
  // The rest goes straight to keyStep, so "ahead:wait:1" is no step at all.
  if (lowered.starts_with("ahead:")) {
    // What follows the prefix keeps its own case rule: "ahead:A" types A.
    auto step = keyStep(lowerCaseName(token.substr(6)));
    if (step)
      step->ahead = true;
    return step;
  }
  return keyStep(lowered);
}

}  // namespace zorabel
