/*
 * Turns browser key events into PC key presses while keeping one status byte of modifiers and
 * locks. A press first brings that byte up to date, from the event's modifiers and then from the
 * key itself, and only then chooses between the character the layout typed and the key's own entry
 * under the held modifiers. Releases and a lost focus clear held bits alone, so the locks survive
 * both.
 */
#include "hosts/web/WebKeyboard.h"

#include <optional>
#include <utility>

#include "console/Cp437.h"

namespace zorabel {

namespace {

// Searched from the top for presses and releases alike, so a name belongs here once. One that is
// absent, such as F13, becomes PcKey::other.
constexpr std::pair<std::string_view, PcKey> codeNames[] = {
    {"Escape", PcKey::escape},
    {"Digit1", PcKey::digit1},
    {"Digit2", PcKey::digit2},
    {"Digit3", PcKey::digit3},
    {"Digit4", PcKey::digit4},
    {"Digit5", PcKey::digit5},
    {"Digit6", PcKey::digit6},
    {"Digit7", PcKey::digit7},
    {"Digit8", PcKey::digit8},
    {"Digit9", PcKey::digit9},
    {"Digit0", PcKey::digit0},
    {"Minus", PcKey::minus},
    {"Equal", PcKey::equals},
    {"Backspace", PcKey::backspace},
    {"Tab", PcKey::tab},
    {"KeyQ", PcKey::q},
    {"KeyW", PcKey::w},
    {"KeyE", PcKey::e},
    {"KeyR", PcKey::r},
    {"KeyT", PcKey::t},
    {"KeyY", PcKey::y},
    {"KeyU", PcKey::u},
    {"KeyI", PcKey::i},
    {"KeyO", PcKey::o},
    {"KeyP", PcKey::p},
    {"BracketLeft", PcKey::leftBracket},
    {"BracketRight", PcKey::rightBracket},
    {"Enter", PcKey::enter},
    {"KeyA", PcKey::a},
    {"KeyS", PcKey::s},
    {"KeyD", PcKey::d},
    {"KeyF", PcKey::f},
    {"KeyG", PcKey::g},
    {"KeyH", PcKey::h},
    {"KeyJ", PcKey::j},
    {"KeyK", PcKey::k},
    {"KeyL", PcKey::l},
    {"Semicolon", PcKey::semicolon},
    {"Quote", PcKey::apostrophe},
    {"Backquote", PcKey::grave},
    {"Backslash", PcKey::backslash},
    {"KeyZ", PcKey::z},
    {"KeyX", PcKey::x},
    {"KeyC", PcKey::c},
    {"KeyV", PcKey::v},
    {"KeyB", PcKey::b},
    {"KeyN", PcKey::n},
    {"KeyM", PcKey::m},
    {"Comma", PcKey::comma},
    {"Period", PcKey::period},
    {"Slash", PcKey::slash},
    {"Space", PcKey::space},
    {"IntlBackslash", PcKey::nonUsBackslash},
    {"ShiftLeft", PcKey::leftShift},
    {"ShiftRight", PcKey::rightShift},
    {"ControlLeft", PcKey::leftCtrl},
    {"ControlRight", PcKey::rightCtrl},
    {"AltLeft", PcKey::leftAlt},
    {"AltRight", PcKey::rightAlt},
    {"CapsLock", PcKey::capsLock},
    {"NumLock", PcKey::numLock},
    {"ScrollLock", PcKey::scrollLock},
    {"F1", PcKey::f1},
    {"F2", PcKey::f2},
    {"F3", PcKey::f3},
    {"F4", PcKey::f4},
    {"F5", PcKey::f5},
    {"F6", PcKey::f6},
    {"F7", PcKey::f7},
    {"F8", PcKey::f8},
    {"F9", PcKey::f9},
    {"F10", PcKey::f10},
    {"F11", PcKey::f11},
    {"F12", PcKey::f12},
    {"PrintScreen", PcKey::printScreen},
    {"Pause", PcKey::pause},
    {"Insert", PcKey::insert},
    {"Delete", PcKey::del},
    {"Home", PcKey::home},
    {"End", PcKey::end},
    {"PageUp", PcKey::pageUp},
    {"PageDown", PcKey::pageDown},
    {"ArrowUp", PcKey::up},
    {"ArrowDown", PcKey::down},
    {"ArrowLeft", PcKey::left},
    {"ArrowRight", PcKey::right},
    {"Numpad0", PcKey::keypad0},
    {"Numpad1", PcKey::keypad1},
    {"Numpad2", PcKey::keypad2},
    {"Numpad3", PcKey::keypad3},
    {"Numpad4", PcKey::keypad4},
    {"Numpad5", PcKey::keypad5},
    {"Numpad6", PcKey::keypad6},
    {"Numpad7", PcKey::keypad7},
    {"Numpad8", PcKey::keypad8},
    {"Numpad9", PcKey::keypad9},
    {"NumpadDecimal", PcKey::keypadPeriod},
    {"NumpadDivide", PcKey::keypadDivide},
    {"NumpadMultiply", PcKey::keypadMultiply},
    {"NumpadSubtract", PcKey::keypadMinus},
    {"NumpadAdd", PcKey::keypadPlus},
    {"NumpadEnter", PcKey::keypadEnter},
};

// The one character of a KeyboardEvent.key, nothing for a named key ("Enter", "Dead").
std::optional<char32_t> onlyCharacter(std::string_view utf8) {
  const auto first = firstUtf8Character(utf8);
  // The first character must fill the whole string: "é" is one character of two bytes and passes,
  // "Enter" starts with one byte of five and does not.
  if (!first || first->length != utf8.size())
    return std::nullopt;
  return first->character;
}

// With Ctrl or Alt the letters are the layout's: Ctrl+Z is where the user's Z is.
std::optional<PcKey> layoutLetterKey(std::optional<char32_t> c) {
  if (!c)
    return std::nullopt;
  // Only ASCII capitals are folded: 'Z' (0x5A) becomes 'z' (0x7A). A letter such as 'é' fails the
  // range check below, and the caller keeps the key found by its place.
  const char32_t lower = *c >= 'A' && *c <= 'Z' ? *c + 32 : *c;
  if (lower < 'a' || lower > 'z')
    return std::nullopt;
  return usKeyTyping(lower)->key;
}

// The bits that follow the keys being down. The rest of the status byte, the locks included, must
// pass through hold and releaseAll untouched.
constexpr std::uint8_t heldBits =
    keyboardFlag::leftShift | keyboardFlag::rightShift | keyboardFlag::ctrl | keyboardFlag::alt;

}  // namespace

bool movesFocus(const WebKeyDown& down) {
  return down.code == "Tab";
}

PcKey pcKeyOfCode(std::string_view code) {
  for (const auto& [name, key] : codeNames) {
    if (name == code)
      return key;
  }
  return PcKey::other;
}

// The event's own modifier state is the truth for Ctrl and Alt; for Shift it only says
// whether one is held, so the side comes from the Shift keys' own presses.
void WebKeyboard::hold(const WebKeyDown& down) {
  namespace flag = keyboardFlag;
  // Only the Shift sides are carried over; Ctrl and Alt start clear and are set again from this
  // event.
  std::uint8_t held = flags_ & (flag::leftShift | flag::rightShift);
  const PcKey key = pcKeyOfCode(down.code);
  if (key == PcKey::leftShift)
    held |= flag::leftShift;
  if (key == PcKey::rightShift)
    held |= flag::rightShift;
  // An event without Shift drops both sides, even if a release was missed. One with Shift but no
  // known side, as when it went down while the page lacked the focus, counts as the left.
  if (!down.shift)
    held = 0;
  else if (held == 0)
    held = flag::leftShift;
  // Windows browsers can report AltGr as Ctrl and Alt together. Leaving both bits clear keeps a
  // character typed with AltGr from being taken for a Ctrl+Alt combination.
  const bool altGraphOnly = down.altGraph;
  if (down.ctrl && !altGraphOnly)
    held |= flag::ctrl;
  if (down.alt && !altGraphOnly)
    held |= flag::alt;
  flags_ = static_cast<std::uint8_t>((flags_ & ~heldBits) | held);
}

KeyPress WebKeyboard::keyDown(const WebKeyDown& down) {
  // Must come before flagsAfterPress: hold rewrites the held bits and would undo what the press
  // itself sets there.
  hold(down);
  PcKey key = pcKeyOfCode(down.code);
  flags_ = flagsAfterPress(key, flags_);
  const ShiftState state = shiftStateOf(flags_);
  const auto typed = onlyCharacter(down.key);
  // A dead key enters nothing by itself, but the flags have already been updated for it.
  if (down.key == "Dead")
    return {};
  // On a German layout the key at KeyY types "z", so the character entered is 'z' although the key
  // is Y's. AltGr passes whatever the modifier state.
  if (typesLayoutCharacter(key) && typed && (down.altGraph || (!state.ctrl && !state.alt)))
    return pcCharacterPress(*typed, key);
  if (state.ctrl || state.alt) {
    // On that same layout Ctrl with KeyY gives PcKey::z, hence Ctrl+Z. Where no Latin letter was
    // typed, the physical key stands.
    if (const auto letter = layoutLetterKey(typed))
      key = *letter;
  }
  return pcKeyPress(key, state);
}

void WebKeyboard::keyUp(std::string_view code) {
  namespace flag = keyboardFlag;
  const auto clear = [this](std::uint8_t bits) {
    flags_ = static_cast<std::uint8_t>(flags_ & ~bits);
  };
  switch (pcKeyOfCode(code)) {
    case PcKey::leftShift:
      clear(flag::leftShift);
      break;
    case PcKey::rightShift:
      clear(flag::rightShift);
      break;
    // Both Ctrl keys share one bit, so releasing either clears it. If the other is still down, the
    // next keydown sets it again from its event; the Alt keys work the same way.
    case PcKey::leftCtrl:
    case PcKey::rightCtrl:
      clear(flag::ctrl);
      break;
    case PcKey::leftAlt:
    case PcKey::rightAlt:
      clear(flag::alt);
      break;
    // Locks change at their press, so their release leaves the byte alone, as does that of an
    // ordinary key.
    default:
      break;
  }
}

void WebKeyboard::releaseAll() {
  flags_ = static_cast<std::uint8_t>(flags_ & ~heldBits);
}

}  // namespace zorabel
