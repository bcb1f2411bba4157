/*
 * Turns SDL key-down and text events into PC key presses in a queue that the window host reads. A
 * scan code goes through a table built at compile time, and the shift flags are brought up to date
 * before the press is made. A key that may type a character of the user's layout is held back
 * until its text arrives, the next key goes down or the host's deadline passes; other keys are
 * queued at once. One key at most is held, so presses keep the order of the keys.
 */
#include "hosts/window/WindowKeyboard.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

#include "console/Cp437.h"

namespace zorabel {

namespace {

// Small letters alone pass the range check, so `usKeyTyping` must have an answer for each of a to
// z: its result is dereferenced without a test. A layout character such as 0xE9 gives nothing, and
// the caller keeps the key found by position.
std::optional<PcKey> letterKey(char32_t letter) {
  if (letter < 'a' || letter > 'z')
    return std::nullopt;
  return usKeyTyping(letter)->key;
}

struct KeyAt {
  SDL_Scancode scancode;
  PcKey key;
};

// Runs of scan codes in the PC keys' own order: a run's first key, then the next ones.
struct RunAt {
  // Both ends belong to the run.
  SDL_Scancode first;
  SDL_Scancode last;
  PcKey firstKey;
};

// A run works only while `PcKey` numbers its keys consecutively in the same order. SDL puts 0
// after 9, as the PC's digit row does, but keypad 0 after keypad 9, so that key stands in
// `singleKeys`.
constexpr RunAt keyRuns[] = {
    {SDL_SCANCODE_1, SDL_SCANCODE_0, PcKey::digit1},
    {SDL_SCANCODE_F1, SDL_SCANCODE_F12, PcKey::f1},
    {SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_9, PcKey::keypad1},
};

// SDL numbers the letters in alphabetical order, the PC row by row.
constexpr KeyAt letterKeys[] = {
    {SDL_SCANCODE_A, PcKey::a}, {SDL_SCANCODE_B, PcKey::b}, {SDL_SCANCODE_C, PcKey::c},
    {SDL_SCANCODE_D, PcKey::d}, {SDL_SCANCODE_E, PcKey::e}, {SDL_SCANCODE_F, PcKey::f},
    {SDL_SCANCODE_G, PcKey::g}, {SDL_SCANCODE_H, PcKey::h}, {SDL_SCANCODE_I, PcKey::i},
    {SDL_SCANCODE_J, PcKey::j}, {SDL_SCANCODE_K, PcKey::k}, {SDL_SCANCODE_L, PcKey::l},
    {SDL_SCANCODE_M, PcKey::m}, {SDL_SCANCODE_N, PcKey::n}, {SDL_SCANCODE_O, PcKey::o},
    {SDL_SCANCODE_P, PcKey::p}, {SDL_SCANCODE_Q, PcKey::q}, {SDL_SCANCODE_R, PcKey::r},
    {SDL_SCANCODE_S, PcKey::s}, {SDL_SCANCODE_T, PcKey::t}, {SDL_SCANCODE_U, PcKey::u},
    {SDL_SCANCODE_V, PcKey::v}, {SDL_SCANCODE_W, PcKey::w}, {SDL_SCANCODE_X, PcKey::x},
    {SDL_SCANCODE_Y, PcKey::y}, {SDL_SCANCODE_Z, PcKey::z}};

// Two scan codes may share one PC key, as the two backslash entries and the two Print Screen
// entries do.
constexpr KeyAt singleKeys[] = {
    {SDL_SCANCODE_RETURN, PcKey::enter},
    {SDL_SCANCODE_ESCAPE, PcKey::escape},
    {SDL_SCANCODE_BACKSPACE, PcKey::backspace},
    {SDL_SCANCODE_TAB, PcKey::tab},
    {SDL_SCANCODE_SPACE, PcKey::space},
    {SDL_SCANCODE_MINUS, PcKey::minus},
    {SDL_SCANCODE_EQUALS, PcKey::equals},
    {SDL_SCANCODE_LEFTBRACKET, PcKey::leftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, PcKey::rightBracket},
    {SDL_SCANCODE_BACKSLASH, PcKey::backslash},
    {SDL_SCANCODE_NONUSHASH, PcKey::backslash},
    {SDL_SCANCODE_SEMICOLON, PcKey::semicolon},
    {SDL_SCANCODE_APOSTROPHE, PcKey::apostrophe},
    {SDL_SCANCODE_GRAVE, PcKey::grave},
    {SDL_SCANCODE_COMMA, PcKey::comma},
    {SDL_SCANCODE_PERIOD, PcKey::period},
    {SDL_SCANCODE_SLASH, PcKey::slash},
    {SDL_SCANCODE_NONUSBACKSLASH, PcKey::nonUsBackslash},
    {SDL_SCANCODE_CAPSLOCK, PcKey::capsLock},
    {SDL_SCANCODE_NUMLOCKCLEAR, PcKey::numLock},
    {SDL_SCANCODE_SCROLLLOCK, PcKey::scrollLock},
    {SDL_SCANCODE_PRINTSCREEN, PcKey::printScreen},
    {SDL_SCANCODE_SYSREQ, PcKey::printScreen},
    {SDL_SCANCODE_PAUSE, PcKey::pause},
    {SDL_SCANCODE_INSERT, PcKey::insert},
    {SDL_SCANCODE_DELETE, PcKey::del},
    {SDL_SCANCODE_HOME, PcKey::home},
    {SDL_SCANCODE_END, PcKey::end},
    {SDL_SCANCODE_PAGEUP, PcKey::pageUp},
    {SDL_SCANCODE_PAGEDOWN, PcKey::pageDown},
    {SDL_SCANCODE_UP, PcKey::up},
    {SDL_SCANCODE_DOWN, PcKey::down},
    {SDL_SCANCODE_LEFT, PcKey::left},
    {SDL_SCANCODE_RIGHT, PcKey::right},
    {SDL_SCANCODE_KP_0, PcKey::keypad0},
    {SDL_SCANCODE_KP_PERIOD, PcKey::keypadPeriod},
    {SDL_SCANCODE_KP_DIVIDE, PcKey::keypadDivide},
    {SDL_SCANCODE_KP_MULTIPLY, PcKey::keypadMultiply},
    {SDL_SCANCODE_KP_MINUS, PcKey::keypadMinus},
    {SDL_SCANCODE_KP_PLUS, PcKey::keypadPlus},
    {SDL_SCANCODE_KP_ENTER, PcKey::keypadEnter},
    {SDL_SCANCODE_LSHIFT, PcKey::leftShift},
    {SDL_SCANCODE_RSHIFT, PcKey::rightShift},
    {SDL_SCANCODE_LCTRL, PcKey::leftCtrl},
    {SDL_SCANCODE_RCTRL, PcKey::rightCtrl},
    {SDL_SCANCODE_LALT, PcKey::leftAlt},
    {SDL_SCANCODE_RALT, PcKey::rightAlt},
};

// The PC key at every scan code, made once by the compiler: a key without a place is `other`.
constexpr auto keyMap = [] {
  std::array<PcKey, SDL_NUM_SCANCODES> map{};
  map.fill(PcKey::other);
  // The distance from the run's start is added to its first key: SDL's 0 is code 39 and its 1 is
  // code 30, so 0 becomes `digit1` + 9.
  for (const RunAt& run : keyRuns) {
    for (int code = run.first; code <= run.last; ++code)
      map[static_cast<std::size_t>(code)] =
          static_cast<PcKey>(static_cast<int>(run.firstKey) + code - run.first);
  }
  const auto place = [&map](std::span<const KeyAt> keys) {
    for (const KeyAt& key : keys)
      map[static_cast<std::size_t>(key.scancode)] = key.key;
  };
  place(letterKeys);
  place(singleKeys);
  return map;
}();

// Right Alt is AltGr on many layouts: with it a key may type a character of its own.
bool mayBeAltGr(std::uint16_t modifiers) {
  // Left Alt or either Ctrl rules AltGr out, even with Right Alt held too.
  return (modifiers & (KMOD_RALT | KMOD_MODE)) != 0 && (modifiers & (KMOD_LALT | KMOD_CTRL)) == 0;
}

}  // namespace

PcKey pcKeyAt(SDL_Scancode scancode) {
  // A negative code turns into a huge index here, so the one comparison covers both ends of the
  // table.
  const auto index = static_cast<std::size_t>(scancode);
  return index < keyMap.size() ? keyMap[index] : PcKey::other;
}

void WindowKeyboard::holdModifiers(std::uint16_t modifiers) {
  namespace flag = keyboardFlag;
  const auto held = [modifiers](int mask, std::uint8_t bit) {
    return (modifiers & mask) != 0 ? bit : std::uint8_t{0};
  };
  // These four bits are replaced from SDL's modifiers at each call; the other bits of `flags_`,
  // such as the locks, stay as they were. Had Ctrl been set and SDL now reports just Left Shift,
  // Ctrl is cleared and Left Shift set.
  const auto heldBits =
      static_cast<std::uint8_t>(flag::leftShift | flag::rightShift | flag::ctrl | flag::alt);
  flags_ = static_cast<std::uint8_t>((flags_ & ~heldBits) | held(KMOD_LSHIFT, flag::leftShift) |
                                     held(KMOD_RSHIFT, flag::rightShift) |
                                     held(KMOD_CTRL, flag::ctrl) | held(KMOD_ALT, flag::alt));
}

void WindowKeyboard::keyDown(const SdlKeyDown& down) {
  // This has to come before `waiting_` is set again below, or the earlier key's press would be
  // lost.
  giveUpWaiting();  // a key that typed nothing before the next went down
  holdModifiers(down.modifiers);
  const PcKey key = pcKeyAt(down.scancode);
  flags_ = flagsAfterPress(key, flags_);
  // Kept with the waiting key, so that modifiers changing before its text comes don't alter the
  // press.
  const ShiftState state = shiftStateOf(flags_);
  if (typesLayoutCharacter(key) && !state.ctrl && (!state.alt || mayBeAltGr(down.modifiers))) {
    waiting_ = Waiting{down, state};
    return;
  }
  presses_.push(pressWithoutText(down, state));
}

// With Ctrl or Alt the letters are the layout's: Ctrl+Z is where the user's Z is.
KeyPress WindowKeyboard::pressWithoutText(const SdlKeyDown& down, ShiftState state) const {
  // On a German layout the key at SDL's Y position has the layout key z, so Ctrl with it gives
  // `PcKey::z`. Without Ctrl or Alt the position alone decides.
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
  // The wait ends before anything is queued, so further text for the same key is dropped, and one
  // key-down gives one press.
  const Waiting waiting = *std::exchange(waiting_, std::nullopt);
  const auto first = firstUtf8Character(utf8);
  if (!first) {
    presses_.push({});
    return;
  }
  const char32_t c = first->character;
  // Right Alt that typed what the key types anyway is Alt, not AltGr.
  const auto layoutCharacter = static_cast<char32_t>(waiting.down.layoutKey);
  // The second test takes in the capital: for layout key e (101), both e and E (69) count as
  // plain. Right Alt with e is then Alt+E, while a euro sign from the same keys is queued as a
  // character.
  const bool sameAsPlain =
      c == layoutCharacter ||
      (layoutCharacter >= 'a' && layoutCharacter <= 'z' && c == layoutCharacter - 32);
  if (waiting.state.alt && sameAsPlain) {
    presses_.push(pressWithoutText(waiting.down, waiting.state));
    return;
  }
  presses_.push(pcCharacterPress(c, pcKeyAt(waiting.down.scancode)));
}

// Reached from the next key-down, or from the host once the text deadline has passed. With no key
// waiting it queues nothing, so a repeated call is harmless.
void WindowKeyboard::giveUpWaiting() {
  if (!waiting_)
    return;
  const Waiting waiting = *std::exchange(waiting_, std::nullopt);
  // Right Alt with a key that typed nothing: Alt with that key. Otherwise a dead key.
  presses_.push(waiting.state.alt ? pressWithoutText(waiting.down, waiting.state) : KeyPress{});
}

}  // namespace zorabel
