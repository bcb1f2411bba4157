/*
 * Checks how a key with its shift state turns into the entry a PC keyboard stores, and that a
 * terminal's bytes for the same key read as the same key string. One table drives both halves: the
 * entry is compared as text, then the bytes go through the decoder and the two key strings are
 * compared. Separate tests cover the lock flags, the shift state taken from those flags,
 * characters of other layouts, and the search for the US key that types a character.
 */
#include "console/PcKeyboard.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "console/KeyInput.h"
#include "hosts/terminal/KeyDecoder.h"

namespace zorabel {
namespace {

using namespace std::string_literals;

// The five flags stand in the order shift, ctrl, alt, caps lock, num lock. They are given by
// position, so a change in that order would silently change what these constants mean.
constexpr ShiftState plain{};
constexpr ShiftState shift{true, false, false, false, false};
constexpr ShiftState ctrl{false, true, false, false, false};
constexpr ShiftState alt{false, false, true, false, false};
constexpr ShiftState capsLock{false, false, false, true, false};
constexpr ShiftState capsLockShift{true, false, false, true, false};
constexpr ShiftState altShift{true, false, true, false, false};
constexpr ShiftState numLock{false, false, false, false, true};
constexpr ShiftState numLockShift{true, false, false, false, true};

// Writes both codes as decimal numbers, so plain A gives "97/30". The dash for no key keeps that
// apart from an entry of two zeros, "0/0", which Ctrl with Pause stores.
std::string describe(const KeyPress& press) {
  if (!press.key)
    return "-";
  return std::to_string(press.key->character) + "/" + std::to_string(press.key->scan);
}

// The key string a press leaves, as the program reads it.
std::optional<std::string> keyStringOfPress(const KeyPress& press) {
  if (!press.key)
    return std::string{};
  return keyStringOf(*press.key);
}

// A key with what is held, the entry the PC stores ("character/scan", "-" for none), and what
// an xterm sends for the same key (empty when it sends nothing that tells the key).
struct Case {
  const char* name;
  PcKey key;
  ShiftState state;
  const char* entry;
  // A std::string rather than a char pointer, because Ctrl with 2 sends a single zero byte. As a C
  // string that byte would read as empty and the terminal half of the check would be skipped.
  std::string terminalBytes;
};

// Lets a failing case be reported by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.name;
}

// The same key appears with different states to pin down which one wins. Caps Lock and Shift
// cancel out on a letter, Q giving 81, then 113 with both held; Num Lock and Shift cancel out on
// keypad 8 in the same way. The cursor block has 224 as its character where the keypad's cursor
// keys have 0, except with Alt, where Up has 0 as well. In the digit row case the bytes are split
// into two literals because a hex escape takes in each hex digit that follows, and the 0 would
// join it.
const Case cases[] = {
    {"escape", PcKey::escape, plain, "27/1", "\x1b"},
    {"alt escape", PcKey::escape, alt, "0/1", "\x1b\x1b"},
    {"enter", PcKey::enter, plain, "13/28", "\r"},
    {"ctrl enter is line feed", PcKey::enter, ctrl, "10/28", ""},
    {"alt enter", PcKey::enter, alt, "0/28", "\x1b\r"},
    {"backspace", PcKey::backspace, plain, "8/14", "\x7f"},
    {"ctrl backspace", PcKey::backspace, ctrl, "127/14", ""},
    {"alt backspace", PcKey::backspace, alt, "0/14", "\x1b\x7f"},
    {"tab", PcKey::tab, plain, "9/15", "\t"},
    {"shift tab", PcKey::tab, shift, "0/15", "\x1b[Z"},
    {"ctrl tab", PcKey::tab, ctrl, "0/148", "\x1b[27;5;9~"},
    {"alt tab", PcKey::tab, alt, "0/165", "\x1b\t"},
    {"letter", PcKey::a, plain, "97/30", "a"},
    {"shifted letter", PcKey::a, shift, "65/30", "A"},
    {"caps lock letter", PcKey::q, capsLock, "81/16", "Q"},
    {"caps lock and shift undo each other", PcKey::q, capsLockShift, "113/16", "q"},
    {"caps lock leaves digits alone", PcKey::digit1, capsLock, "49/2", "1"},
    {"ctrl letter", PcKey::c, ctrl, "3/46", "\x03"},
    {"alt letter", PcKey::x, alt, "0/45", "\x1bx"},
    {"digit", PcKey::digit1, plain, "49/2", "1"},
    {"shifted digit", PcKey::digit1, shift, "33/2", "!"},
    {"ctrl with 1 stores nothing", PcKey::digit1, ctrl, "-", ""},
    {"ctrl with 2 is NUL", PcKey::digit2, ctrl, "0/3", "\0"s},
    {"ctrl with 6", PcKey::digit6, ctrl, "30/7", "\x1e"},
    {"ctrl with minus", PcKey::minus, ctrl, "31/12", "\x1f"},
    {"ctrl with brackets and backslash", PcKey::backslash, ctrl, "28/43", "\x1c"},
    {"ctrl with right bracket", PcKey::rightBracket, ctrl, "29/27", "\x1d"},
    {"alt with the digit row", PcKey::digit0, alt, "0/129",
     "\x1b"
     "0"},
    {"alt with shift on the digit row", PcKey::digit1, altShift, "0/120", "\x1b!"},
    {"alt with equals", PcKey::equals, alt, "0/131", "\x1b="},
    {"alt with punctuation", PcKey::semicolon, alt, "0/39", "\x1b;"},
    {"space", PcKey::space, plain, "32/57", " "},
    {"alt space", PcKey::space, alt, "32/57", "\x1b "},
    {"f1", PcKey::f1, plain, "0/59", "\x1bOP"},
    {"shift f1", PcKey::f1, shift, "0/84", "\x1b[1;2P"},
    {"ctrl f1", PcKey::f1, ctrl, "0/94", "\x1b[1;5P"},
    {"alt f1", PcKey::f1, alt, "0/104", "\x1b[1;3P"},
    {"f10 with ctrl", PcKey::f10, ctrl, "0/103", "\x1b[21;5~"},
    {"f11", PcKey::f11, plain, "0/133", "\x1b[23~"},
    {"shift f12", PcKey::f12, shift, "0/136", "\x1b[24;2~"},
    {"ctrl f12", PcKey::f12, ctrl, "0/138", "\x1b[24;5~"},
    {"alt f12", PcKey::f12, alt, "0/140", "\x1b[24;3~"},
    {"up in the cursor block", PcKey::up, plain, "224/72", "\x1b[A"},
    {"shift with up", PcKey::up, shift, "224/72", "\x1b[1;2A"},
    {"ctrl with up is discarded", PcKey::up, ctrl, "224/141", "\x1b[1;5A"},
    {"alt with up is discarded", PcKey::up, alt, "0/152", "\x1b[1;3A"},
    {"ctrl with left", PcKey::left, ctrl, "224/115", "\x1b[1;5D"},
    {"ctrl with page up", PcKey::pageUp, ctrl, "224/132", "\x1b[5;5~"},
    {"ctrl with end", PcKey::end, ctrl, "224/117", "\x1b[1;5F"},
    {"insert", PcKey::insert, plain, "224/82", "\x1b[2~"},
    {"delete", PcKey::del, plain, "224/83", "\x1b[3~"},
    {"keypad 8 with num lock off is up", PcKey::keypad8, plain, "0/72", "\x1b[57419u"},
    {"keypad 8 with num lock on is 8", PcKey::keypad8, numLock, "56/72", ""},
    {"shift turns num lock's digits into cursor keys", PcKey::keypad8, numLockShift, "0/72", ""},
    {"shift turns the cursor keys into digits", PcKey::keypad8, shift, "56/72", ""},
    {"ctrl with keypad 8", PcKey::keypad8, ctrl, "0/141", ""},
    {"alt with a keypad digit composes, storing nothing", PcKey::keypad8, alt, "-", ""},
    {"keypad period with num lock off is delete", PcKey::keypadPeriod, plain, "0/83", ""},
    {"keypad centre is discarded", PcKey::keypad5, plain, "0/76", "\x1b[E"},
    {"keypad enter", PcKey::keypadEnter, plain, "13/224", "\x1bOM"},
    {"ctrl keypad enter", PcKey::keypadEnter, ctrl, "10/224", ""},
    {"alt keypad enter", PcKey::keypadEnter, alt, "0/166", ""},
    {"keypad divide", PcKey::keypadDivide, plain, "47/224", ""},
    {"keypad plus", PcKey::keypadPlus, plain, "43/78", ""},
    {"shift alone", PcKey::leftShift, shift, "-", "\x1b[57441;2u"},
    {"caps lock alone", PcKey::capsLock, plain, "-", "\x1b[57358u"},
    {"num lock alone", PcKey::numLock, numLock, "-", ""},
    {"print screen stores nothing", PcKey::printScreen, plain, "-", ""},
    {"ctrl with print screen", PcKey::printScreen, ctrl, "0/114", ""},
    {"pause stores nothing", PcKey::pause, plain, "-", ""},
    {"ctrl with pause is ctrl with break", PcKey::pause, ctrl, "0/0", ""},
    {"a key the pc lacks", PcKey::other, plain, "-", "\x1b[57376u"},
};

class PcKeyboardTable : public ::testing::TestWithParam<Case> {};

// The entry is checked for each case; the terminal half runs only where the case has bytes to
// send.
TEST_P(PcKeyboardTable, StoresThePcEntryAndReadsAsTheTerminalKeyDoes) {
  const Case& c = GetParam();
  const KeyPress press = pcKeyPress(c.key, c.state);
  EXPECT_EQ(describe(press), c.entry);
  if (c.terminalBytes.empty())
    return;
  KeyDecoder decoder;
  // A lone escape byte may be a key by itself or the start of a longer sequence. What expire
  // returns is therefore added to what feed returned before the presses are counted.
  auto decoded = decoder.feed(c.terminalBytes);
  const auto rest = decoder.expire();
  decoded.insert(decoded.end(), rest.begin(), rest.end());
  // Must stop the test here when it fails, since the next check reads the first element.
  ASSERT_EQ(decoded.size(), 1u);
  // A terminal cannot tell the cursor block from the keypad; the key strings agree.
  EXPECT_EQ(keyStringOfPress(std::get<KeyPress>(decoded[0])), keyStringOfPress(press));
}

INSTANTIATE_TEST_SUITE_P(Keys, PcKeyboardTable, ::testing::ValuesIn(cases));

// Each call passes the flags held before the press and gets back the flags after it. A lock key
// flips its own bit and leaves the others: Num Lock pressed with Num Lock and left Shift set
// leaves left Shift alone.
TEST(PcKeyboard, LockKeysAndInsertToggleTheirFlags) {
  namespace flag = keyboardFlag;
  EXPECT_EQ(flagsAfterPress(PcKey::numLock, 0), flag::numLock);
  EXPECT_EQ(flagsAfterPress(PcKey::numLock, flag::numLock | flag::leftShift), flag::leftShift);
  EXPECT_EQ(flagsAfterPress(PcKey::capsLock, 0), flag::capsLock);
  EXPECT_EQ(flagsAfterPress(PcKey::scrollLock, 0), flag::scrollLock);
  EXPECT_EQ(flagsAfterPress(PcKey::scrollLock, flag::ctrl), flag::ctrl)
      << "Ctrl with Scroll Lock is Break";
  EXPECT_EQ(flagsAfterPress(PcKey::insert, 0), flag::insert);
  // Keypad 0 depends on Num Lock: with the flag clear it toggles insert, with it set it types a
  // digit and the flags stay as they were.
  EXPECT_EQ(flagsAfterPress(PcKey::keypad0, 0), flag::insert) << "keypad 0 as Insert";
  EXPECT_EQ(flagsAfterPress(PcKey::keypad0, flag::numLock), flag::numLock) << "keypad 0 as 0";
  EXPECT_EQ(flagsAfterPress(PcKey::a, flag::capsLock), flag::capsLock);
}

// Either Shift key sets the one shift flag of the state. Scroll Lock has no place in the state, so
// adding it to Caps Lock gives the same result as Caps Lock alone.
TEST(PcKeyboard, ShiftStateFromTheKeyboardFlags) {
  EXPECT_EQ(shiftStateOf(0), plain);
  EXPECT_EQ(shiftStateOf(keyboardFlag::rightShift | keyboardFlag::numLock), numLockShift);
  EXPECT_EQ(shiftStateOf(keyboardFlag::leftShift | keyboardFlag::alt), altShift);
  EXPECT_EQ(shiftStateOf(keyboardFlag::capsLock | keyboardFlag::scrollLock), capsLock);
}

// The character comes from the layout and the scan code from the physical key. A z typed on the
// key that is Y on a US keyboard is therefore 122 with scan code 21. Without a known key the scan
// code is 0, and a character that cannot be stored gives no key at all, even when its physical key
// is known.
TEST(PcKeyboard, CharactersOfALayoutKeepThePhysicalKeysScanCode) {
  EXPECT_EQ(describe(pcCharacterPress(U'é', PcKey::digit2)), "130/3");
  EXPECT_EQ(describe(pcCharacterPress(U'z', PcKey::y)), "122/21");
  EXPECT_EQ(describe(pcCharacterPress(U'ß', std::nullopt)), "225/0");
  EXPECT_EQ(describe(pcCharacterPress(U'€', PcKey::e)), "-") << "no code page 437 code";
  EXPECT_EQ(describe(pcCharacterPress(U'\t', PcKey::tab)), "-") << "control characters";
}

TEST(PcKeyboard, UsKeyTypingFindsKeyAndShift) {
  const auto check = [](char32_t c, PcKey key, bool shifted) {
    const auto typing = usKeyTyping(c);
    // Inside the lambda this returns from the lambda only: it keeps the lines below from reading
    // an empty result, and the remaining characters are still checked. The character is printed as
    // a number so that it stays readable whatever it is.
    ASSERT_TRUE(typing) << static_cast<int>(c);
    EXPECT_EQ(typing->key, key) << static_cast<int>(c);
    EXPECT_EQ(typing->shifted, shifted) << static_cast<int>(c);
  };
  check('a', PcKey::a, false);
  check('A', PcKey::a, true);
  check('~', PcKey::grave, true);
  check('|', PcKey::backslash, true);
  check(' ', PcKey::space, false);
  // A character outside the US layout and a control character both give an empty result rather
  // than a nearest key.
  EXPECT_FALSE(usKeyTyping(U'é'));
  EXPECT_FALSE(usKeyTyping('\r'));
}

}  // namespace
}  // namespace zorabel
