#include "hosts/window/WindowKeyboard.h"

#include <string_view>
#include <utility>

#include "console/Cp437.h"

namespace zorabel {

namespace {

PcKey offset(PcKey first, int by) {
  return static_cast<PcKey>(static_cast<int>(first) + by);
}

std::optional<PcKey> letterKey(char32_t letter) {
  if (letter < 'a' || letter > 'z')
    return std::nullopt;
  return usKeyTyping(letter)->key;
}

std::optional<PcKey> rangeKey(SDL_Scancode scancode) {
  const auto within = [scancode](SDL_Scancode first, SDL_Scancode last) {
    return scancode >= first && scancode <= last;
  };
  const auto from = [scancode](SDL_Scancode first) { return scancode - first; };
  if (within(SDL_SCANCODE_A, SDL_SCANCODE_Z))
    return letterKey(static_cast<char32_t>('a' + from(SDL_SCANCODE_A)));
  if (within(SDL_SCANCODE_1, SDL_SCANCODE_0))
    return offset(PcKey::digit1, from(SDL_SCANCODE_1));
  if (within(SDL_SCANCODE_F1, SDL_SCANCODE_F12))
    return offset(PcKey::f1, from(SDL_SCANCODE_F1));
  if (within(SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_9))
    return offset(PcKey::keypad1, from(SDL_SCANCODE_KP_1));
  return std::nullopt;
}

// Right Alt is AltGr on many layouts: with it a key may type a character of its own.
bool mayBeAltGr(std::uint16_t modifiers) {
  return (modifiers & (KMOD_RALT | KMOD_MODE)) != 0 && (modifiers & (KMOD_LALT | KMOD_CTRL)) == 0;
}

}  // namespace

PcKey pcKeyAt(SDL_Scancode scancode) {
  if (const auto key = rangeKey(scancode))
    return *key;
  switch (scancode) {
    case SDL_SCANCODE_RETURN:
      return PcKey::enter;
    case SDL_SCANCODE_ESCAPE:
      return PcKey::escape;
    case SDL_SCANCODE_BACKSPACE:
      return PcKey::backspace;
    case SDL_SCANCODE_TAB:
      return PcKey::tab;
    case SDL_SCANCODE_SPACE:
      return PcKey::space;
    case SDL_SCANCODE_MINUS:
      return PcKey::minus;
    case SDL_SCANCODE_EQUALS:
      return PcKey::equals;
    case SDL_SCANCODE_LEFTBRACKET:
      return PcKey::leftBracket;
    case SDL_SCANCODE_RIGHTBRACKET:
      return PcKey::rightBracket;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
      return PcKey::backslash;
    case SDL_SCANCODE_SEMICOLON:
      return PcKey::semicolon;
    case SDL_SCANCODE_APOSTROPHE:
      return PcKey::apostrophe;
    case SDL_SCANCODE_GRAVE:
      return PcKey::grave;
    case SDL_SCANCODE_COMMA:
      return PcKey::comma;
    case SDL_SCANCODE_PERIOD:
      return PcKey::period;
    case SDL_SCANCODE_SLASH:
      return PcKey::slash;
    case SDL_SCANCODE_NONUSBACKSLASH:
      return PcKey::nonUsBackslash;
    case SDL_SCANCODE_CAPSLOCK:
      return PcKey::capsLock;
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return PcKey::numLock;
    case SDL_SCANCODE_SCROLLLOCK:
      return PcKey::scrollLock;
    case SDL_SCANCODE_PRINTSCREEN:
    case SDL_SCANCODE_SYSREQ:
      return PcKey::printScreen;
    case SDL_SCANCODE_PAUSE:
      return PcKey::pause;
    case SDL_SCANCODE_INSERT:
      return PcKey::insert;
    case SDL_SCANCODE_DELETE:
      return PcKey::del;
    case SDL_SCANCODE_HOME:
      return PcKey::home;
    case SDL_SCANCODE_END:
      return PcKey::end;
    case SDL_SCANCODE_PAGEUP:
      return PcKey::pageUp;
    case SDL_SCANCODE_PAGEDOWN:
      return PcKey::pageDown;
    case SDL_SCANCODE_UP:
      return PcKey::up;
    case SDL_SCANCODE_DOWN:
      return PcKey::down;
    case SDL_SCANCODE_LEFT:
      return PcKey::left;
    case SDL_SCANCODE_RIGHT:
      return PcKey::right;
    case SDL_SCANCODE_KP_0:
      return PcKey::keypad0;
    case SDL_SCANCODE_KP_PERIOD:
      return PcKey::keypadPeriod;
    case SDL_SCANCODE_KP_DIVIDE:
      return PcKey::keypadDivide;
    case SDL_SCANCODE_KP_MULTIPLY:
      return PcKey::keypadMultiply;
    case SDL_SCANCODE_KP_MINUS:
      return PcKey::keypadMinus;
    case SDL_SCANCODE_KP_PLUS:
      return PcKey::keypadPlus;
    case SDL_SCANCODE_KP_ENTER:
      return PcKey::keypadEnter;
    case SDL_SCANCODE_LSHIFT:
      return PcKey::leftShift;
    case SDL_SCANCODE_RSHIFT:
      return PcKey::rightShift;
    case SDL_SCANCODE_LCTRL:
      return PcKey::leftCtrl;
    case SDL_SCANCODE_RCTRL:
      return PcKey::rightCtrl;
    case SDL_SCANCODE_LALT:
      return PcKey::leftAlt;
    case SDL_SCANCODE_RALT:
      return PcKey::rightAlt;
    default:
      return PcKey::other;
  }
}

void WindowKeyboard::holdModifiers(std::uint16_t modifiers) {
  namespace flag = keyboardFlag;
  const auto held = [modifiers](int mask, std::uint8_t bit) {
    return (modifiers & mask) != 0 ? bit : std::uint8_t{0};
  };
  const auto heldBits =
      static_cast<std::uint8_t>(flag::leftShift | flag::rightShift | flag::ctrl | flag::alt);
  flags_ = static_cast<std::uint8_t>((flags_ & ~heldBits) | held(KMOD_LSHIFT, flag::leftShift) |
                                     held(KMOD_RSHIFT, flag::rightShift) |
                                     held(KMOD_CTRL, flag::ctrl) | held(KMOD_ALT, flag::alt));
}

void WindowKeyboard::keyDown(const SdlKeyDown& down) {
  giveUpWaiting();  // a key that typed nothing before the next went down
  holdModifiers(down.modifiers);
  const PcKey key = pcKeyAt(down.scancode);
  flags_ = flagsAfterPress(key, flags_);
  const ShiftState state = shiftStateOf(flags_);
  if (typesLayoutCharacter(key) && !state.ctrl && (!state.alt || mayBeAltGr(down.modifiers))) {
    waiting_ = Waiting{down, state};
    return;
  }
  presses_.push(pressWithoutText(down, state));
}

// With Ctrl or Alt the letters are the layout's: Ctrl+Z is where the user's Z is.
KeyPress WindowKeyboard::pressWithoutText(const SdlKeyDown& down, ShiftState state) const {
  PcKey key = pcKeyAt(down.scancode);
  if (state.ctrl || state.alt) {
    if (const auto letter = letterKey(static_cast<char32_t>(down.layoutKey)))
      key = *letter;
  }
  return pcKeyPress(key, state);
}

void WindowKeyboard::text(std::string_view utf8) {
  if (!waiting_)
    return;
  const Waiting waiting = *std::exchange(waiting_, std::nullopt);
  const auto first = firstUtf8Character(utf8);
  if (!first) {
    presses_.push({});
    return;
  }
  const char32_t c = first->character;
  // Right Alt that typed what the key types anyway is Alt, not AltGr.
  const auto layoutCharacter = static_cast<char32_t>(waiting.down.layoutKey);
  const bool sameAsPlain =
      c == layoutCharacter ||
      (layoutCharacter >= 'a' && layoutCharacter <= 'z' && c == layoutCharacter - 32);
  if (waiting.state.alt && sameAsPlain) {
    presses_.push(pressWithoutText(waiting.down, waiting.state));
    return;
  }
  presses_.push(pcCharacterPress(c, pcKeyAt(waiting.down.scancode)));
}

void WindowKeyboard::giveUpWaiting() {
  if (!waiting_)
    return;
  const Waiting waiting = *std::exchange(waiting_, std::nullopt);
  // Right Alt with a key that typed nothing: Alt with that key. Otherwise a dead key.
  presses_.push(waiting.state.alt ? pressWithoutText(waiting.down, waiting.state) : KeyPress{});
}

}  // namespace zorabel
