// PcKeyboard: the PC keyboard's own rules, from a physical key and the shift state to the
// entry the BIOS stores in the type-ahead buffer (US layout, enhanced 101/102-key keyboard).
#pragma once

#include <cstdint>
#include <optional>

#include "console/Host.h"

namespace zorabel {

// The physical keys, by the place they have on the keyboard. The cursor block's keys and the
// keypad's are distinct keys: the keypad reads as digits or as cursor keys by Num Lock.
enum class PcKey : std::uint8_t {
  // main block, row by row
  escape,
  digit1,
  digit2,
  digit3,
  digit4,
  digit5,
  digit6,
  digit7,
  digit8,
  digit9,
  digit0,
  minus,
  equals,
  backspace,
  tab,
  q,
  w,
  e,
  r,
  t,
  y,
  u,
  i,
  o,
  p,
  leftBracket,
  rightBracket,
  enter,
  a,
  s,
  d,
  f,
  g,
  h,
  j,
  k,
  l,
  semicolon,
  apostrophe,
  grave,
  backslash,
  z,
  x,
  c,
  v,
  b,
  n,
  m,
  comma,
  period,
  slash,
  space,
  nonUsBackslash,  // the 102nd key, beside left Shift
  // modifiers and locks
  leftShift,
  rightShift,
  leftCtrl,
  rightCtrl,
  leftAlt,
  rightAlt,
  capsLock,
  numLock,
  scrollLock,
  // function keys
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  printScreen,
  pause,
  // the cursor block
  insert,
  del,
  home,
  end,
  pageUp,
  pageDown,
  up,
  down,
  left,
  right,
  // the keypad
  keypad0,
  keypad1,
  keypad2,
  keypad3,
  keypad4,
  keypad5,
  keypad6,
  keypad7,
  keypad8,
  keypad9,
  keypadPeriod,
  keypadDivide,
  keypadMultiply,
  keypadMinus,
  keypadPlus,
  keypadEnter,
  // keys the PC keyboard lacks (the system keys of later keyboards): presses without codes
  other,
};

// What is held and which locks are on when a key goes down.
struct ShiftState {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool capsLock = false;
  bool numLock = false;
  friend bool operator==(const ShiftState&, const ShiftState&) = default;
};

// The bits of the keyboard-status byte.
namespace keyboardFlag {
inline constexpr std::uint8_t rightShift = 0x01;
inline constexpr std::uint8_t leftShift = 0x02;
inline constexpr std::uint8_t ctrl = 0x04;
inline constexpr std::uint8_t alt = 0x08;
inline constexpr std::uint8_t scrollLock = 0x10;
inline constexpr std::uint8_t numLock = 0x20;
inline constexpr std::uint8_t capsLock = 0x40;
inline constexpr std::uint8_t insert = 0x80;
}  // namespace keyboardFlag

ShiftState shiftStateOf(std::uint8_t keyboardFlags);

// The press of `key`: the buffer entry it stores, or none (Shift, Ctrl, Alt, the locks, Alt
// with a keypad digit, Print Screen, Pause and the combinations that store nothing).
// Ctrl+Pause stores the Ctrl+Break marker. Codes the program discards are stored all the same.
KeyPress pcKeyPress(PcKey key, ShiftState state);

// A character a keyboard layout typed, as the host reports it: its code page 437 code with
// the scan code of the physical key that typed it. No code page 437 code, or a control
// character: a press without an entry.
KeyPress pcCharacterPress(char32_t typed, std::optional<PcKey> key);

// The key of the US layout that types ASCII character `c`, and whether it needs Shift.
struct TypingKey {
  PcKey key;
  bool shifted;
};
std::optional<TypingKey> usKeyTyping(char32_t c);

// The main block's keys whose character comes from the user's layout: the digit row, the
// letters and the punctuation keys (not Space, Escape, Backspace, Tab or Enter).
bool typesLayoutCharacter(PcKey key);

// The scan code the key sends, 0 for keys without one.
std::uint8_t scanCodeOf(PcKey key);

// The keyboard-status byte after a press of `key`: the lock keys and Insert toggle their bit.
std::uint8_t flagsAfterPress(PcKey key, std::uint8_t keyboardFlags);

}  // namespace zorabel
