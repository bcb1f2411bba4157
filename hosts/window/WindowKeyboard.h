// WindowKeyboard: SDL's key events, read by the PC keyboard's rules with the user's layout.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/Host.h"
#include "console/PcKeyboard.h"
#include "hosts/keys/KeyQueue.h"

namespace zorabel {

// The physical key at SDL's scan code (SDL names keys by their place on a US keyboard).
PcKey pcKeyAt(SDL_Scancode scancode);

// One key-down: the physical key, what is held (SDL's modifier bits) and the key the user's
// layout puts there (SDL's key code).
struct SdlKeyDown {
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  std::uint16_t modifiers = 0;
  SDL_Keycode layoutKey = SDLK_UNKNOWN;
};

class WindowKeyboard {
 public:
  // `keyboardFlags`: the lock state the keyboard starts from.
  explicit WindowKeyboard(std::uint8_t keyboardFlags) : flags_(keyboardFlags) {}

  std::uint8_t flags() const { return flags_; }
  // What the program writes governs the keypad and the locks from then on.
  void setFlags(std::uint8_t flags) { flags_ = flags; }

  // A key that types a character by the user's layout waits for that text; every other key
  // gives its press at once.
  void keyDown(const SdlKeyDown& down);
  void keyUp(std::uint16_t modifiers) { holdModifiers(modifiers); }
  // The text SDL reports after a key-down completes the key that waits. Text with no key
  // waiting (the keypad's, which the keypad rules read for themselves) is dropped.
  void text(std::string_view utf8);
  bool waiting() const { return waiting_.has_value(); }
  // No text came for the waiting key (a dead key, say): its press goes without a character.
  void giveUpWaiting();

  // The presses made so far, oldest first.
  std::optional<KeyPress> takePress() { return presses_.pop(); }
  KeyQueue& presses() { return presses_; }

 private:
  struct Waiting {
    SdlKeyDown down;
    ShiftState state;
  };
  void holdModifiers(std::uint16_t modifiers);
  KeyPress pressWithoutText(const SdlKeyDown& down, ShiftState state) const;

  std::uint8_t flags_;
  std::optional<Waiting> waiting_;
  KeyQueue presses_;
};

}  // namespace zorabel
