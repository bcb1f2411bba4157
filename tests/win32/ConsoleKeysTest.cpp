// Console key events as the PC's key presses and keyboard-status byte.
#include "hosts/win32/ConsoleKeys.h"

#include <gtest/gtest.h>

namespace zorabel {
namespace {

namespace cc = consoleControl;
namespace kf = keyboardFlag;

// Builds a press; the defaults stand for a key that types nothing, with no modifier or lock
// reported. A release is made from one of these by clearing `down`.
ConsoleKeyEvent keyDown(std::uint16_t vk, std::uint16_t scan, char32_t typed = 0,
                        std::uint32_t control = 0) {
  return {true, vk, scan, typed, control};
}

TEST(ConsoleKeys, KeyDownsBecomeTheBiosBufferEntries) {
  const struct {
    const char* what;
    ConsoleKeyEvent event;
    std::uint8_t flags;
    // Character first, then scan code. The scan code is not always the event's own: F12 arrives
    // with 0x58 and is expected as 0x86, and keypad Enter's 0x1C becomes 0xE0.
    BufferedKey expected;
  } cases[] = {
      {"a", keyDown('A', 0x1E, U'a'), 0, {0x61, 0x1E}},
      {"Shift+a", keyDown('A', 0x1E, U'A', cc::shift), 0, {0x41, 0x1E}},
      {"Escape", keyDown(0x1B, 0x01, 0x1B), 0, {0x1B, 0x01}},
      {"Enter", keyDown(0x0D, 0x1C, U'\r'), 0, {0x0D, 0x1C}},
      {"keypad Enter", keyDown(0x0D, 0x1C, U'\r', cc::enhancedKey), 0, {0x0D, 0xE0}},
      {"Ctrl+C", keyDown('C', 0x2E, 3, cc::leftCtrl), 0, {0x03, 0x2E}},
      {"Ctrl+Break", keyDown(0x03, 0x46, 0, cc::rightCtrl | cc::enhancedKey), 0, {0x00, 0x00}},
      {"Alt+X", keyDown('X', 0x2D, U'x', cc::leftAlt), 0, {0x00, 0x2D}},
      {"F1", keyDown(0x70, 0x3B), 0, {0x00, 0x3B}},
      {"F12", keyDown(0x7B, 0x58), 0, {0x00, 0x86}},
      {"cursor Up", keyDown(0x26, 0x48, 0, cc::enhancedKey), 0, {0xE0, 0x48}},
      {"Page Down", keyDown(0x22, 0x51, 0, cc::enhancedKey), 0, {0xE0, 0x51}},
      // The keypad follows the program's Num Lock, not the console's.
      {"keypad 8, Num Lock off", keyDown(0x68, 0x48, U'8', cc::numLock), 0, {0x00, 0x48}},
      {"keypad 8, Num Lock on", keyDown(0x26, 0x48), kf::numLock, {0x38, 0x48}},
      // What a layout types with AltGr is a character, as typed.
      {"AltGr+q as @", keyDown('Q', 0x10, U'@', cc::rightAlt | cc::leftCtrl), 0, {0x40, 0x10}},
      {"a character without a key", keyDown(0, 0, U'\u00e9'), 0, {0x82, 0x00}},
      {"up by virtual key alone", keyDown(0x26, 0, 0, cc::enhancedKey), 0, {0xE0, 0x48}},
  };
  for (const auto& c : cases) {
    // `c.flags` is the program's status byte, separate from the console's state in
    // `event.control`. With flags 0, keypad 8 gives 0x00/0x48 although the event typed '8'; with
    // the program's Num Lock set it gives 0x38/0x48 although the event typed nothing.
    const std::optional<KeyPress> press = consoleKeyPress(c.event, c.flags);
    ASSERT_TRUE(press.has_value()) << c.what;
    // Ctrl+Break passes here too: its 0x00/0x00 is an entry that is present, not a missing one.
    ASSERT_TRUE(press->key.has_value()) << c.what;
    EXPECT_EQ(*press->key, c.expected)
        << c.what << ": got " << int(press->key->character) << "/" << int(press->key->scan);
  }
}

// The outer optional tells a press from no press, the inner one whether the press leaves an entry
// in the buffer. Shift and the locks fill only the outer one.
TEST(ConsoleKeys, ModifiersAloneArePressesWithoutAnEntryAndReleasesAreNothing) {
  for (const ConsoleKeyEvent& event :
       {keyDown(0x10, 0x2A, 0, cc::shift), keyDown(0x10, 0x36, 0, cc::shift),
        keyDown(0x11, 0x1D, 0, cc::leftCtrl), keyDown(0x12, 0x38, 0, cc::leftAlt),
        keyDown(0x14, 0x3A, 0, cc::capsLock), keyDown(0x90, 0x45, 0, cc::enhancedKey)}) {
    const std::optional<KeyPress> press = consoleKeyPress(event, 0);
    ASSERT_TRUE(press.has_value()) << "virtual key " << event.virtualKey;
    EXPECT_FALSE(press->key.has_value()) << "virtual key " << event.virtualKey;
  }
  // As a press this same event gives 0x61/0x1E, so `down` alone makes the difference.
  ConsoleKeyEvent release = keyDown('A', 0x1E, U'a');
  release.down = false;
  EXPECT_FALSE(consoleKeyPress(release, 0).has_value());
}

TEST(ConsoleKeys, StatusByteFollowsTheConsoleButNumLockAndInsertAreTheProgramsOwn) {
  // Both Shift keys carry virtual key 0x10 and the same control bit; only the scan code, 0x2A or
  // 0x36, tells left from right.
  EXPECT_EQ(flagsAfterEvent(keyDown(0x10, 0x2A, 0, cc::shift), 0), kf::leftShift);
  EXPECT_EQ(flagsAfterEvent(keyDown(0x10, 0x36, 0, cc::shift), 0), kf::rightShift);
  // Ctrl and Alt come from the event's control state, so a press of A is enough to bring them up
  // to date.
  EXPECT_EQ(flagsAfterEvent(keyDown('A', 0x1E, U'a', cc::rightCtrl | cc::leftAlt), 0),
            kf::ctrl | kf::alt);
  EXPECT_EQ(flagsAfterEvent(keyDown('A', 0x1E, U'a', cc::capsLock | cc::scrollLock), 0),
            kf::capsLock | kf::scrollLock);
  // The console's Num Lock light does not change the program's bit; the key toggles it.
  EXPECT_EQ(flagsAfterEvent(keyDown('A', 0x1E, U'a', cc::numLock), 0), 0);
  // The old left Shift bit drops out because the event reports no Shift, while Num Lock is carried
  // over from the previous byte.
  EXPECT_EQ(flagsAfterEvent(keyDown('A', 0x1E, U'a'), kf::numLock | kf::leftShift), kf::numLock);
  EXPECT_EQ(flagsAfterEvent(keyDown(0x90, 0x45, 0, cc::enhancedKey), 0), kf::numLock);
  EXPECT_EQ(flagsAfterEvent(keyDown(0x90, 0x45, 0, cc::enhancedKey), kf::numLock), 0);
  EXPECT_EQ(flagsAfterEvent(keyDown(0x2D, 0x52, 0, cc::enhancedKey), 0), kf::insert);
  EXPECT_EQ(flagsAfterEvent(keyDown(0x2D, 0x52, 0, cc::enhancedKey), kf::insert), 0);
  // By the PC keyboard's rule, as the other hosts have it: not with Alt, and the keypad's 0
  // as Insert while Num Lock is off.
  EXPECT_EQ(flagsAfterEvent(keyDown(0x2D, 0x52, 0, cc::enhancedKey | cc::leftAlt), 0), kf::alt);
  // Without `enhancedKey`, 0x2D with scan code 0x52 is the keypad's 0. In the next check Num Lock
  // is on, so that scan code is a digit and leaves Insert alone.
  EXPECT_EQ(flagsAfterEvent(keyDown(0x2D, 0x52), 0), kf::insert);
  EXPECT_EQ(flagsAfterEvent(keyDown('0', 0x52, U'0'), kf::numLock), kf::numLock);
}

}  // namespace
}  // namespace zorabel
