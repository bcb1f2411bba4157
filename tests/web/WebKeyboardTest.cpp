/*
 * Checks how browser key events become the character and scan code pairs of a PC keyboard buffer.
 * A table of single presses runs through a fresh WebKeyboard each, started with the given flags.
 * Two further tests cover which keys are left to the page for moving the focus, and how one
 * keyboard carries held modifiers and locks from event to event.
 */
#include "hosts/web/WebKeyboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace zorabel {

std::ostream& operator<<(std::ostream& out, const KeyPress& press) {
  if (!press.key)
    return out << "a press without a key";
  // The int conversions print numbers where a byte type would stream as a raw character: Enter
  // reads "character 13, scan 28".
  return out << "character " << int{press.key->character} << ", scan " << int{press.key->scan};
}

namespace {

struct Case {
  const char* code;
  const char* key;
  bool shift, ctrl, alt, altGraph;
  std::uint8_t flagsBefore;
  // Empty when the press must give no buffer entry, as for Shift alone or a dead key.
  std::optional<BufferedKey> expected;
};

// Names the failing row in the test output by its physical key and the text it typed.
std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.code << " typing '" << c.key << "'";
}

class WebKeyboardPress : public testing::TestWithParam<Case> {};

TEST_P(WebKeyboardPress, GivesTheBufferEntryOfThePc) {
  const Case& c = GetParam();
  WebKeyboard keyboard(c.flagsBefore);
  const KeyPress press = keyboard.keyDown({c.code, c.key, c.shift, c.ctrl, c.alt, c.altGraph});
  EXPECT_EQ(press, KeyPress{c.expected});
}

constexpr std::uint8_t numLockOn = keyboardFlag::numLock;

// Each row gives code, key, Shift, Ctrl, Alt, AltGraph, the flags before and the expected entry.
// The UTF-8 bytes C3 A9 (é) become the code page 437 byte 0x82. With Ctrl, 'w' becomes 0x77 & 0x1F
// = 23 and takes the scan code of W, 0x11, although the key pressed is KeyZ. AltGraph overrides
// this: '@' stays a character even though Ctrl and Alt are reported too. Alt alone gives character
// 0 with the scan code.
INSTANTIATE_TEST_SUITE_P(
    Keys, WebKeyboardPress,
    testing::Values(
        Case{"ArrowDown", "ArrowDown", false, false, false, false, 0, BufferedKey{224, 0x50}},
        Case{"PageDown", "PageDown", false, false, false, false, 0, BufferedKey{224, 0x51}},
        Case{"Enter", "Enter", false, false, false, false, 0, BufferedKey{13, 0x1C}},
        Case{"Escape", "Escape", false, false, false, false, 0, BufferedKey{27, 0x01}},
        Case{"ShiftLeft", "Shift", true, false, false, false, 0, std::nullopt},
        Case{"ControlLeft", "Control", false, true, false, false, 0, std::nullopt},
        Case{"CapsLock", "CapsLock", false, false, false, false, 0, std::nullopt},
        // The separate cursor block marks its keys as the enhanced keyboard does.
        // The layout's character with the physical key's scan code (a French Q key types a).
        Case{"KeyQ", "a", false, false, false, false, 0, BufferedKey{'a', 0x10}},
        Case{"Digit2", "\xC3\xA9", false, false, false, false, 0, BufferedKey{0x82, 0x03}},
        Case{"Digit0", "@", false, true, true, true, 0, BufferedKey{'@', 0x0B}},
        // With Ctrl the letter is the layout's: Ctrl+W where the user's W is.
        Case{"KeyZ", "w", false, true, false, false, 0, BufferedKey{23, 0x11}},
        Case{"KeyX", "x", false, false, true, false, 0, BufferedKey{0, 0x2D}},
        Case{"KeyE", "Dead", false, false, false, false, 0, std::nullopt},
        // The keypad reads by the Num Lock the keyboard keeps.
        Case{"Numpad8", "ArrowUp", false, false, false, false, 0, BufferedKey{0, 0x48}},
        Case{"Numpad8", "8", false, false, false, false, numLockOn, BufferedKey{'8', 0x48}},
        Case{"NumpadEnter", "Enter", false, false, false, false, 0, BufferedKey{13, 0xE0}},
        Case{"MetaLeft", "Meta", false, false, false, false, 0, std::nullopt}));

TEST(WebKeyboard, LeavesTabToThePageAndKeepsEveryOtherKey) {
  // Modifiers left out of an initializer are false, so the second row is Shift+Tab and the third
  // has Ctrl alone.
  const struct {
    WebKeyDown down;
    bool movesFocus;
  } cases[] = {
      {{"Tab", "Tab"}, true},
      {{"Tab", "Tab", true}, true},
      {{"KeyI", "i", false, true}, false},  // Ctrl+I, the PC's other Tab
      {{"Enter", "Enter"}, false},
      {{"Escape", "Escape"}, false},
      {{"ArrowDown", "ArrowDown"}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(movesFocus(c.down), c.movesFocus) << c.down.code << " typing " << c.down.key;
}

TEST(WebKeyboard, KeepsTheHeldKeysAndTheLocks) {
  WebKeyboard keyboard(0);
  keyboard.keyDown({"ShiftRight", "Shift", true, false, false, false});
  EXPECT_EQ(keyboard.flags(), keyboardFlag::rightShift);
  keyboard.keyDown({"ControlLeft", "Control", true, true, false, false});
  EXPECT_EQ(keyboard.flags(), keyboardFlag::rightShift | keyboardFlag::ctrl);
  keyboard.keyUp("ShiftRight");
  keyboard.keyDown({"NumLock", "NumLock", false, true, false, false});
  EXPECT_EQ(keyboard.flags(), keyboardFlag::ctrl | keyboardFlag::numLock);
  keyboard.releaseAll();
  EXPECT_EQ(keyboard.flags(), keyboardFlag::numLock) << "the locks stay when the focus goes";
  // A second press switches the lock off again; flags() is then 0 because releaseAll has already
  // dropped Ctrl.
  keyboard.keyDown({"NumLock", "NumLock", false, false, false, false});
  EXPECT_EQ(keyboard.flags(), 0);
}

}  // namespace
}  // namespace zorabel
