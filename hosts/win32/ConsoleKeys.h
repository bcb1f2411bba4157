// ConsoleKeys: the Windows console's key events as PC key presses.
#pragma once

#include <cstdint>
#include <optional>

#include "console/Host.h"
#include "console/PcKeyboard.h"

namespace zorabel {

// The parts of a console key event (KEY_EVENT_RECORD) that matter here.
struct ConsoleKeyEvent {
  bool down = true;
  std::uint16_t virtualKey = 0;
  std::uint16_t scanCode = 0;  // set 1 make code
  char32_t character = 0;      // what the layout typed, 0 for none
  std::uint32_t controlKeys = 0;
};

// The bits of the event's control-key state (dwControlKeyState).
namespace consoleControl {
inline constexpr std::uint32_t rightAlt = 0x0001;
inline constexpr std::uint32_t leftAlt = 0x0002;
inline constexpr std::uint32_t rightCtrl = 0x0004;
inline constexpr std::uint32_t leftCtrl = 0x0008;
inline constexpr std::uint32_t shift = 0x0010;
inline constexpr std::uint32_t numLock = 0x0020;
inline constexpr std::uint32_t scrollLock = 0x0040;
inline constexpr std::uint32_t capsLock = 0x0080;
inline constexpr std::uint32_t enhancedKey = 0x0100;
}  // namespace consoleControl

// The physical key of an event: by its scan code, by the virtual key where the console gives
// no scan code that is known.
std::optional<PcKey> consoleKeyOf(const ConsoleKeyEvent& event);

// The keyboard-status byte once `event` has happened. Shift, Ctrl, Alt, Caps Lock and Scroll
// Lock are as the console reports them; Num Lock and Insert are the program's, toggled by
// their keys.
std::uint8_t flagsAfterEvent(const ConsoleKeyEvent& event, std::uint8_t flags);

// The press a key-down event makes with the keyboard-status byte `flags` in force (its Num
// Lock bit governs the keypad); nothing for a key release.
std::optional<KeyPress> consoleKeyPress(const ConsoleKeyEvent& event, std::uint8_t flags);

}  // namespace zorabel
