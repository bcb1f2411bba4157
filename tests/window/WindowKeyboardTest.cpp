/*
 * Plays SDL key-down and text events into a WindowKeyboard and compares the presses it hands back.
 * A key-down may be followed by text() with what the layout typed, or by giveUpWaiting() when
 * nothing will come. takeAll then drains the presses into strings of character/scan code in
 * decimal, "-" for a press without a key, so their order and number are checked too.
 */
#include "hosts/window/WindowKeyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorabel {
namespace {

namespace flag = keyboardFlag;

std::string describe(const KeyPress& press) {
  if (!press.key)
    return "-";
  return std::to_string(press.key->character) + "/" + std::to_string(press.key->scan);
}

// Empties the keyboard, so a second call in the same test sees only the presses made since.
std::vector<std::string> takeAll(WindowKeyboard& keyboard) {
  std::vector<std::string> presses;
  while (const auto press = keyboard.takePress())
    presses.push_back(describe(*press));
  return presses;
}

using Presses = std::vector<std::string>;

SdlKeyDown down(SDL_Scancode scancode, std::uint16_t modifiers = 0,
                SDL_Keycode layoutKey = SDLK_UNKNOWN) {
  return {scancode, modifiers, layoutKey};
}

TEST(WindowKeyboard, TheKeypadReadsByTheNumLockTheProgramSet) {
  WindowKeyboard keyboard(flag::numLock);
  keyboard.keyDown(down(SDL_SCANCODE_KP_8, KMOD_NUM));
  keyboard.text("8");  // the display's own Num Lock typed a digit: the keypad rules decide
  EXPECT_EQ(takeAll(keyboard), (Presses{"56/72"}));
  keyboard.setFlags(0);  // as start-up writes
  keyboard.keyDown(down(SDL_SCANCODE_KP_8, KMOD_NUM));
  keyboard.text("8");
  // KMOD_NUM and the typed "8" are the same as before; only the cleared flag turns 56 ('8') into
  // 0.
  EXPECT_EQ(takeAll(keyboard), (Presses{"0/72"}));
  keyboard.keyDown(down(SDL_SCANCODE_NUMLOCKCLEAR));
  EXPECT_EQ(keyboard.flags() & flag::numLock, flag::numLock) << "Num Lock toggles the flag";
  keyboard.keyDown(down(SDL_SCANCODE_KP_2));
  // The "-" is the Num Lock press itself; then keypad 2 gives 50 ('2') again.
  EXPECT_EQ(takeAll(keyboard), (Presses{"-", "50/80"}));
}

TEST(WindowKeyboard, CharactersFollowTheLayoutWithThePhysicalScanCode) {
  WindowKeyboard keyboard(0);
  keyboard.keyDown(down(SDL_SCANCODE_2, 0, SDLK_2));
  EXPECT_TRUE(keyboard.waiting());
  keyboard.text("\xc3\xa9");  // é, as a French layout types it
  keyboard.keyDown(down(SDL_SCANCODE_E, 0, SDLK_e));
  keyboard.text("\xe2\x82\xac");  // € has no code page 437 code
  keyboard.keyDown(down(SDL_SCANCODE_Y, KMOD_LSHIFT, SDLK_z));
  keyboard.text("Z");
  // é is 130 in code page 437, with scan code 3 of the physical 2 key; Z keeps 21, the scan code
  // of the physical Y key.
  EXPECT_EQ(takeAll(keyboard), (Presses{"130/3", "-", "90/21"}));
}

TEST(WindowKeyboard, ADeadKeyIsAPressWithoutACharacter) {
  WindowKeyboard keyboard(0);
  keyboard.keyDown(down(SDL_SCANCODE_LEFTBRACKET, 0, SDLK_LEFTBRACKET));
  // The next key-down settles the bracket, which got no text, as "-".
  keyboard.keyDown(down(SDL_SCANCODE_A, 0, SDLK_a));
  keyboard.text("\xc3\xa2");  // â
  keyboard.keyDown(down(SDL_SCANCODE_APOSTROPHE, 0, SDLK_QUOTE));
  keyboard.giveUpWaiting();
  EXPECT_EQ(takeAll(keyboard), (Presses{"-", "131/30", "-"}));
}

TEST(WindowKeyboard, CtrlAndAltTakeTheLayoutsLetters) {
  WindowKeyboard keyboard(0);
  keyboard.keyDown(down(SDL_SCANCODE_Q, KMOD_LCTRL, SDLK_a));  // A where US has Q
  keyboard.keyDown(down(SDL_SCANCODE_Q, KMOD_LALT, SDLK_a));
  keyboard.keyDown(down(SDL_SCANCODE_1, KMOD_LALT, SDLK_AMPERSAND));
  keyboard.text("&");  // Alt's text is not a character: dropped
  // Ctrl+A is 1 with A's scan code 30, not 16 of the physical Q; the ampersand is no letter, so
  // Alt goes by the physical 1 key.
  EXPECT_EQ(takeAll(keyboard), (Presses{"1/30", "0/30", "0/120"}));
}

TEST(WindowKeyboard, RightAltIsAltGrWhereTheLayoutTypesWithIt) {
  WindowKeyboard keyboard(0);
  keyboard.keyDown(down(SDL_SCANCODE_Q, KMOD_RALT, SDLK_q));
  keyboard.text("@");  // AltGr+Q of a German layout
  keyboard.keyDown(down(SDL_SCANCODE_X, KMOD_RALT, SDLK_x));
  keyboard.text("x");  // a US layout types the key's own letter: Alt+X
  keyboard.keyDown(down(SDL_SCANCODE_F, KMOD_RALT, SDLK_f));
  keyboard.giveUpWaiting();  // nothing typed at all: Alt+F
  // Only text that differs from the key's own letter counts as AltGr: '@' is 64.
  EXPECT_EQ(takeAll(keyboard), (Presses{"64/16", "0/45", "0/33"}));
}

TEST(WindowKeyboard, ModifiersAndLocksAlonePressWithoutEntries) {
  WindowKeyboard keyboard(0);
  keyboard.keyDown(down(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT));
  EXPECT_EQ(keyboard.flags(), flag::leftShift);
  keyboard.keyDown(down(SDL_SCANCODE_RCTRL, KMOD_LSHIFT | KMOD_RCTRL));
  EXPECT_EQ(keyboard.flags(), flag::leftShift | flag::ctrl);
  // keyUp takes the modifiers still held; none are, so both flags clear and no press is added.
  keyboard.keyUp(KMOD_NONE);
  EXPECT_EQ(keyboard.flags(), 0);
  keyboard.keyDown(down(SDL_SCANCODE_CAPSLOCK));
  EXPECT_EQ(keyboard.flags(), flag::capsLock);
  keyboard.keyDown(down(SDL_SCANCODE_LGUI, KMOD_LGUI));
  EXPECT_EQ(takeAll(keyboard), (Presses{"-", "-", "-", "-"}));
}

TEST(WindowKeyboard, NamedKeysAndCtrlWithPause) {
  WindowKeyboard keyboard(0);
  keyboard.keyDown(down(SDL_SCANCODE_UP));
  keyboard.keyDown(down(SDL_SCANCODE_RETURN));
  keyboard.keyDown(down(SDL_SCANCODE_KP_ENTER));
  keyboard.keyDown(down(SDL_SCANCODE_ESCAPE));
  keyboard.keyDown(down(SDL_SCANCODE_F11, KMOD_LSHIFT));
  keyboard.keyDown(down(SDL_SCANCODE_PAUSE, KMOD_LCTRL));
  keyboard.keyDown(down(SDL_SCANCODE_SPACE, 0, SDLK_SPACE));
  // The two Enter keys share character 13 and differ in scan code, 28 against 224. Space comes out
  // as 32 without any text() call.
  EXPECT_EQ(takeAll(keyboard),
            (Presses{"224/72", "13/28", "13/224", "27/1", "0/135", "0/0", "32/57"}));
}

}  // namespace
}  // namespace zorabel
