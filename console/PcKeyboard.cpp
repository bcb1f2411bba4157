/*
 * Turns a physical key and the shift state into the entry the BIOS buffers for it. One constant
 * table holds four ready-made words per key, for plain, Shift, Ctrl and Alt; pcKeyPress picks one
 * and splits it into character and scan code. Characters typed through a keyboard layout come in
 * by their code page 437 code instead and take only the scan code from the table. Nothing is
 * remembered between calls: the locks live in a status byte, which callers pass in and
 * flagsAfterPress returns changed. Several tests compare PcKey values by range, so they depend on
 * the order of that enum.
 */
#include "console/PcKeyboard.h"

#include <array>

#include "console/Cp437.h"

namespace zorabel {

namespace {

// One buffer entry as the BIOS returns it in AX: the scan code (AH) over the character (AL).
struct Word {
  std::uint16_t value = 0;
  // Needed beside the value because 0x0000 is a real entry, the Ctrl+Break marker; a combination
  // that stores nothing has false here.
  bool stored = false;
};

constexpr Word word(int value) {
  return {static_cast<std::uint16_t>(value), true};
}
constexpr Word none{};

// The key's entry alone and with Shift, Ctrl or Alt (Alt wins over Ctrl, Ctrl over Shift).
// Keypad keys are given as digits here; their cursor meanings follow from the scan code.
struct KeyCodes {
  PcKey key;
  // The key's own scan code, which can differ from the high byte of its words: F11 has 0x57 but
  // stores 0x85 when pressed alone.
  std::uint8_t scan;
  Word plain, shift, ctrl, alt;
};

constexpr KeyCodes ext(PcKey key, std::uint8_t scan, std::uint8_t plain, std::uint8_t shift,
                       std::uint8_t ctrl, std::uint8_t alt) {
  // The low byte stays 0, which marks an extended key: Shift with F1 gives 0x5400.
  return {key, scan, word(plain << 8), word(shift << 8), word(ctrl << 8), word(alt << 8)};
}

// The cursor block of the enhanced keyboard: 224 in place of the character marks it, except
// with Alt.
constexpr KeyCodes grey(PcKey key, std::uint8_t scan, std::uint8_t ctrl, std::uint8_t alt) {
  // Up, with scan code 0x48, gives 0x48E0 with or without Shift.
  const Word prefixed = word(scan << 8 | 0xE0);
  return {key, scan, prefixed, prefixed, word(ctrl << 8 | 0xE0), word(alt << 8)};
}

constexpr KeyCodes letter(PcKey key, std::uint8_t scan, char lower) {
  const auto at = [scan](int character) { return word(scan << 8 | character); };
  // For q with scan code 0x10 the words are 0x1071, 0x1051, 0x1011 and 0x1000: lower case,
  // capital, control character 17, and no character with Alt.
  return {key, scan, at(lower), at(lower - 32), at(lower - 'a' + 1), word(scan << 8)};
}

// For keys whose four words follow no common pattern, so each is written out.
constexpr KeyCodes key(PcKey key, std::uint8_t scan, Word plain, Word shift, Word ctrl, Word alt) {
  return {key, scan, plain, shift, ctrl, alt};
}

using K = PcKey;

// Scan codes of set 1; the scan code stored is the one the BIOS reports for the key.
constexpr std::array keyTable = {
    key(K::escape, 0x01, word(0x011B), word(0x011B), word(0x011B), word(0x0100)),
    key(K::digit1, 0x02, word(0x0231), word(0x0221), none, word(0x7800)),
    key(K::digit2, 0x03, word(0x0332), word(0x0340), word(0x0300), word(0x7900)),
    key(K::digit3, 0x04, word(0x0433), word(0x0423), none, word(0x7A00)),
    key(K::digit4, 0x05, word(0x0534), word(0x0524), none, word(0x7B00)),
    key(K::digit5, 0x06, word(0x0635), word(0x0625), none, word(0x7C00)),
    key(K::digit6, 0x07, word(0x0736), word(0x075E), word(0x071E), word(0x7D00)),
    key(K::digit7, 0x08, word(0x0837), word(0x0826), none, word(0x7E00)),
    key(K::digit8, 0x09, word(0x0938), word(0x092A), none, word(0x7F00)),
    key(K::digit9, 0x0A, word(0x0A39), word(0x0A28), none, word(0x8000)),
    key(K::digit0, 0x0B, word(0x0B30), word(0x0B29), none, word(0x8100)),
    key(K::minus, 0x0C, word(0x0C2D), word(0x0C5F), word(0x0C1F), word(0x8200)),
    key(K::equals, 0x0D, word(0x0D3D), word(0x0D2B), none, word(0x8300)),
    key(K::backspace, 0x0E, word(0x0E08), word(0x0E08), word(0x0E7F), word(0x0E00)),
    key(K::tab, 0x0F, word(0x0F09), word(0x0F00), word(0x9400), word(0xA500)),
    letter(K::q, 0x10, 'q'),
    letter(K::w, 0x11, 'w'),
    letter(K::e, 0x12, 'e'),
    letter(K::r, 0x13, 'r'),
    letter(K::t, 0x14, 't'),
    letter(K::y, 0x15, 'y'),
    letter(K::u, 0x16, 'u'),
    letter(K::i, 0x17, 'i'),
    letter(K::o, 0x18, 'o'),
    letter(K::p, 0x19, 'p'),
    key(K::leftBracket, 0x1A, word(0x1A5B), word(0x1A7B), word(0x1A1B), word(0x1A00)),
    key(K::rightBracket, 0x1B, word(0x1B5D), word(0x1B7D), word(0x1B1D), word(0x1B00)),
    key(K::enter, 0x1C, word(0x1C0D), word(0x1C0D), word(0x1C0A), word(0x1C00)),
    letter(K::a, 0x1E, 'a'),
    letter(K::s, 0x1F, 's'),
    letter(K::d, 0x20, 'd'),
    letter(K::f, 0x21, 'f'),
    letter(K::g, 0x22, 'g'),
    letter(K::h, 0x23, 'h'),
    letter(K::j, 0x24, 'j'),
    letter(K::k, 0x25, 'k'),
    letter(K::l, 0x26, 'l'),
    key(K::semicolon, 0x27, word(0x273B), word(0x273A), none, word(0x2700)),
    key(K::apostrophe, 0x28, word(0x2827), word(0x2822), none, word(0x2800)),
    key(K::grave, 0x29, word(0x2960), word(0x297E), none, word(0x2900)),
    key(K::backslash, 0x2B, word(0x2B5C), word(0x2B7C), word(0x2B1C), word(0x2B00)),
    letter(K::z, 0x2C, 'z'),
    letter(K::x, 0x2D, 'x'),
    letter(K::c, 0x2E, 'c'),
    letter(K::v, 0x2F, 'v'),
    letter(K::b, 0x30, 'b'),
    letter(K::n, 0x31, 'n'),
    letter(K::m, 0x32, 'm'),
    key(K::comma, 0x33, word(0x332C), word(0x333C), none, word(0x3300)),
    key(K::period, 0x34, word(0x342E), word(0x343E), none, word(0x3400)),
    key(K::slash, 0x35, word(0x352F), word(0x353F), none, word(0x3500)),
    key(K::space, 0x39, word(0x3920), word(0x3920), word(0x3920), word(0x3920)),
    key(K::nonUsBackslash, 0x56, word(0x565C), word(0x567C), none, none),
    key(K::leftShift, 0x2A, none, none, none, none),
    key(K::rightShift, 0x36, none, none, none, none),
    key(K::leftCtrl, 0x1D, none, none, none, none),
    key(K::rightCtrl, 0x1D, none, none, none, none),
    key(K::leftAlt, 0x38, none, none, none, none),
    key(K::rightAlt, 0x38, none, none, none, none),
    key(K::capsLock, 0x3A, none, none, none, none),
    key(K::numLock, 0x45, none, none, none, none),
    // Ctrl with Scroll Lock is Break on every PC keyboard.
    key(K::scrollLock, 0x46, none, none, word(0x0000), none),
    ext(K::f1, 0x3B, 0x3B, 0x54, 0x5E, 0x68),
    ext(K::f2, 0x3C, 0x3C, 0x55, 0x5F, 0x69),
    ext(K::f3, 0x3D, 0x3D, 0x56, 0x60, 0x6A),
    ext(K::f4, 0x3E, 0x3E, 0x57, 0x61, 0x6B),
    ext(K::f5, 0x3F, 0x3F, 0x58, 0x62, 0x6C),
    ext(K::f6, 0x40, 0x40, 0x59, 0x63, 0x6D),
    ext(K::f7, 0x41, 0x41, 0x5A, 0x64, 0x6E),
    ext(K::f8, 0x42, 0x42, 0x5B, 0x65, 0x6F),
    ext(K::f9, 0x43, 0x43, 0x5C, 0x66, 0x70),
    ext(K::f10, 0x44, 0x44, 0x5D, 0x67, 0x71),
    ext(K::f11, 0x57, 0x85, 0x87, 0x89, 0x8B),
    ext(K::f12, 0x58, 0x86, 0x88, 0x8A, 0x8C),
    // Print Screen prints and SysRq is the system's: only Ctrl stores a code. Pause halts
    // the machine until the next key; with Ctrl it is Break.
    key(K::printScreen, 0x37, none, none, word(0x7200), none),
    key(K::pause, 0x45, none, none, word(0x0000), none),
    grey(K::insert, 0x52, 0x92, 0xA2),
    grey(K::del, 0x53, 0x93, 0xA3),
    grey(K::home, 0x47, 0x77, 0x97),
    grey(K::end, 0x4F, 0x75, 0x9F),
    grey(K::pageUp, 0x49, 0x84, 0x99),
    grey(K::pageDown, 0x51, 0x76, 0xA1),
    grey(K::up, 0x48, 0x8D, 0x98),
    grey(K::down, 0x50, 0x91, 0xA0),
    grey(K::left, 0x4B, 0x73, 0x9B),
    grey(K::right, 0x4D, 0x74, 0x9D),
    // The keypad's digits: Alt with them composes a character code, which stores nothing
    // while Alt is held.
    key(K::keypad0, 0x52, word(0x5230), none, word(0x9200), none),
    key(K::keypad1, 0x4F, word(0x4F31), none, word(0x7500), none),
    key(K::keypad2, 0x50, word(0x5032), none, word(0x9100), none),
    key(K::keypad3, 0x51, word(0x5133), none, word(0x7600), none),
    key(K::keypad4, 0x4B, word(0x4B34), none, word(0x7300), none),
    key(K::keypad5, 0x4C, word(0x4C35), none, word(0x8F00), none),
    key(K::keypad6, 0x4D, word(0x4D36), none, word(0x7400), none),
    key(K::keypad7, 0x47, word(0x4737), none, word(0x7700), none),
    key(K::keypad8, 0x48, word(0x4838), none, word(0x8D00), none),
    key(K::keypad9, 0x49, word(0x4939), none, word(0x8400), none),
    key(K::keypadPeriod, 0x53, word(0x532E), none, word(0x9300), none),
    key(K::keypadDivide, 0x35, word(0xE02F), word(0xE02F), word(0x9500), word(0xA400)),
    key(K::keypadMultiply, 0x37, word(0x372A), word(0x372A), word(0x9600), word(0x3700)),
    key(K::keypadMinus, 0x4A, word(0x4A2D), word(0x4A2D), word(0x8E00), word(0x4A00)),
    key(K::keypadPlus, 0x4E, word(0x4E2B), word(0x4E2B), word(0x9000), word(0x4E00)),
    key(K::keypadEnter, 0x1C, word(0xE00D), word(0xE00D), word(0xE00A), word(0xA600)),
    key(K::other, 0x00, none, none, none, none),
};

// Each key's place in the table: a key press reads its own entry, not the ones before it.
constexpr auto keyTablePlaces = [] {
  std::array<std::uint8_t, static_cast<std::size_t>(PcKey::other) + 1> places{};
  // A key without a row of its own falls back to the last row, which stores nothing.
  places.fill(static_cast<std::uint8_t>(keyTable.size() - 1));
  // Runs from the back so that the lowest index is written last and wins if a key has two rows.
  // The test comes before the decrement, so the unsigned index stops cleanly after 0.
  for (std::size_t i = keyTable.size(); i-- > 0;)  // a key's first entry is its own
    places[static_cast<std::size_t>(keyTable[i].key)] = static_cast<std::uint8_t>(i);
  return places;
}();
// Places are kept in one byte, so the last index may be 255 at most, and the fallback above takes
// for granted that the last row is PcKey::other.
static_assert(keyTable.size() <= 256 && keyTable.back().key == PcKey::other);

// Finds the row with two array reads and no search. The value must be one of the PcKey
// enumerators, as it is used as an index directly.
const KeyCodes& codesOf(PcKey wanted) {
  return keyTable[keyTablePlaces[static_cast<std::size_t>(wanted)]];
}

// Covers the ten digits and the period. The keypad's operator keys and Enter come later in the
// enum and take the ordinary path through pcKeyPress.
bool isKeypadDigit(PcKey key) {
  return key >= PcKey::keypad0 && key <= PcKey::keypadPeriod;
}

// Each range is one letter row of the keyboard in PcKey order; a key added inside a row would
// count as a letter.
bool isLetter(PcKey key) {
  const auto within = [key](PcKey first, PcKey last) { return key >= first && key <= last; };
  return within(PcKey::q, PcKey::p) || within(PcKey::a, PcKey::l) || within(PcKey::z, PcKey::m);
}

// Splits a word into its two bytes: 0x1E61 becomes character 0x61 with scan code 0x1E.
KeyPress pressOf(Word entry) {
  if (!entry.stored)
    return {};
  return {BufferedKey{static_cast<std::uint8_t>(entry.value & 0xFF),
                      static_cast<std::uint8_t>(entry.value >> 8)}};
}

// With Num Lock off, or on with Shift held, the keypad's digits are its cursor keys.
bool keypadReadsAsCursor(ShiftState state) {
  // Equal means both off or both on; Shift with Num Lock off therefore gives digits.
  return state.numLock == state.shift;
}

// Works out the Shift meaning from Num Lock, so the shift column of these rows is not read. Keypad
// 4 gives character 0 with scan code 0x4B as a cursor key, and 0x4B34 as a digit.
KeyPress keypadPress(const KeyCodes& codes, ShiftState state) {
  if (state.alt)
    return {};
  if (state.ctrl)
    return pressOf(codes.ctrl);
  if (keypadReadsAsCursor(state))
    return {BufferedKey{0, codes.scan}};
  return pressOf(codes.plain);
}

}  // namespace

ShiftState shiftStateOf(std::uint8_t flags) {
  // The values below fill ShiftState by position. All five are bools, so a changed order would
  // still compile but mix up the keys.
  const auto on = [flags](std::uint8_t bit) { return (flags & bit) != 0; };
  return {on(keyboardFlag::leftShift) || on(keyboardFlag::rightShift), on(keyboardFlag::ctrl),
          on(keyboardFlag::alt), on(keyboardFlag::capsLock), on(keyboardFlag::numLock)};
}

KeyPress pcKeyPress(PcKey key, ShiftState state) {
  const KeyCodes& codes = codesOf(key);
  // Must come before the Alt and Ctrl tests, because these keys also depend on Num Lock, which the
  // code below does not look at.
  if (isKeypadDigit(key))
    return keypadPress(codes, state);
  if (state.alt)
    return pressOf(codes.alt);
  if (state.ctrl)
    return pressOf(codes.ctrl);
  // Caps Lock shifts the letters only, and Shift undoes it.
  const bool shifted = isLetter(key) ? state.shift != state.capsLock : state.shift;
  // With Caps Lock on, the A key gives 0x1E41, and 0x1E61 once Shift is held too, while the 1 key
  // still gives 0x0231.
  return pressOf(shifted ? codes.shift : codes.plain);
}

KeyPress pcCharacterPress(char32_t typed, std::optional<PcKey> key) {
  // unicodeToCp437 maps control characters to themselves, so without this test they would store an
  // entry.
  if (typed < 32 || typed == 127)
    return {};
  const auto code = unicodeToCp437(typed);
  if (!code)
    return {};
  // A character whose key is unknown gets scan code 0.
  return {BufferedKey{*code, key ? scanCodeOf(*key) : std::uint8_t{0}}};
}

// Searches the table backwards, from character to key: a question mark matches the low byte of
// 0x353F in the shift column of slash, so the answer is slash with Shift.
std::optional<TypingKey> usKeyTyping(char32_t c) {
  // Keeps out the codes of Escape, Backspace, Tab and Enter, which the rows searched also hold in
  // their low bytes.
  if (c < 32 || c >= 127)
    return std::nullopt;
  for (const KeyCodes& codes : keyTable) {
    if (codes.key >= PcKey::nonUsBackslash)
      break;  // the main block's keys come first
    // Plain is tried before Shift, so Space, which has the same word in both columns, is reported
    // without Shift.
    if (codes.plain.stored && (codes.plain.value & 0xFF) == c)
      return TypingKey{codes.key, false};
    if (codes.shift.stored && (codes.shift.value & 0xFF) == c)
      return TypingKey{codes.key, true};
  }
  return std::nullopt;
}

// The ranges follow PcKey order and stop short of Backspace, Enter and Space; a key added inside
// one of them would count as a layout key.
bool typesLayoutCharacter(PcKey key) {
  const auto within = [key](PcKey first, PcKey last) { return key >= first && key <= last; };
  return within(PcKey::digit1, PcKey::equals) || within(PcKey::q, PcKey::rightBracket) ||
         within(PcKey::a, PcKey::grave) || within(PcKey::backslash, PcKey::slash) ||
         key == PcKey::nonUsBackslash;
}

// The code does not identify a key: both Ctrl keys give 0x1D, and Enter and keypad Enter both give
// 0x1C.
std::uint8_t scanCodeOf(PcKey key) {
  return codesOf(key).scan;
}

// Works from the byte as it was before the press and returns the new one without storing it
// anywhere.
std::uint8_t flagsAfterPress(PcKey key, std::uint8_t flags) {
  const ShiftState state = shiftStateOf(flags);
  // Flips one bit and keeps the rest: Caps Lock on 0x20 gives 0x60, and a second press gives 0x20
  // again.
  const auto toggled = [flags](std::uint8_t bit) { return static_cast<std::uint8_t>(flags ^ bit); };
  switch (key) {
    case PcKey::capsLock:
      return toggled(keyboardFlag::capsLock);
    case PcKey::numLock:
      return toggled(keyboardFlag::numLock);
    case PcKey::scrollLock:
      // With Ctrl the key is Break, so the lock keeps its state.
      return state.ctrl ? flags : toggled(keyboardFlag::scrollLock);
    case PcKey::insert:
      return state.alt ? flags : toggled(keyboardFlag::insert);
    case PcKey::keypad0:
      // Keypad 0 acts as Insert only where it does not type a digit or help compose a character
      // code with Alt.
      if (!state.alt && keypadReadsAsCursor(state))
        return toggled(keyboardFlag::insert);
      return flags;
    // Shift, Ctrl and Alt end here too: their bits are read by shiftStateOf but not set by this
    // function.
    default:
      return flags;
  }
}

}  // namespace zorabel
