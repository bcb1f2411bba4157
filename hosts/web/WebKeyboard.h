// WebKeyboard: a browser's key events, read by the PC keyboard's rules with the user's layout.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/Host.h"
#include "console/PcKeyboard.h"

namespace zorabel {

// The physical key a KeyboardEvent.code names (the names of a US keyboard's places).
PcKey pcKeyOfCode(std::string_view code);

// One keydown: KeyboardEvent.code, KeyboardEvent.key (UTF-8) and what the event says is held.
struct WebKeyDown {
  std::string_view code;
  std::string_view key;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool altGraph = false;
};

// Tab, with any modifier, moves the focus between the page's controls as on any web page: the
// reader has no use for it. Ctrl+I, the same character on a PC, stays the reader's.
bool movesFocus(const WebKeyDown& down);

// Browsers do not report the lock state reliably, so the keyboard keeps the whole status
// byte itself: the locks toggle at their presses, the held bits follow the events.
class WebKeyboard {
 public:
  explicit WebKeyboard(std::uint8_t keyboardFlags) : flags_(keyboardFlags) {}

  std::uint8_t flags() const { return flags_; }
  // What the program writes governs the keypad and the locks from then on.
  void setFlags(std::uint8_t flags) { flags_ = flags; }

  // Every keydown is a press; its entry follows the layout's character where it types one.
  KeyPress keyDown(const WebKeyDown& down);
  void keyUp(std::string_view code);
  // The page lost the focus: no key is held any more.
  void releaseAll();

 private:
  void hold(const WebKeyDown& down);

  std::uint8_t flags_;
};

}  // namespace zorabel
