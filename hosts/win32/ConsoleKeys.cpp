/*
 * Turns one console key event into a PC key, an updated keyboard-status byte and a key press. Both
 * flagsAfterEvent and consoleKeyPress first resolve the physical key through consoleKeyOf, which
 * reads the constant tables below. No state is kept here: the caller owns the status byte and
 * passes it in. ConsoleHost makes the press before it updates the byte, so a press is judged by
 * the flags in force before its own event.
 */
#include "hosts/win32/ConsoleKeys.h"

#include <array>
#include <utility>

namespace zorabel {

namespace {

using K = PcKey;

// Scan codes 0x00 to 0x58 of set 1 as keys; `other` for codes no PC key sends.
constexpr std::array<PcKey, 0x59> byScanCode = {
    K::other,
    K::escape,
    K::digit1,
    K::digit2,  // 00
    K::digit3,
    K::digit4,
    K::digit5,
    K::digit6,  // 04
    K::digit7,
    K::digit8,
    K::digit9,
    K::digit0,  // 08
    K::minus,
    K::equals,
    K::backspace,
    K::tab,  // 0C
    K::q,
    K::w,
    K::e,
    K::r,  // 10
    K::t,
    K::y,
    K::u,
    K::i,  // 14
    K::o,
    K::p,
    K::leftBracket,
    K::rightBracket,  // 18
    K::enter,
    K::leftCtrl,
    K::a,
    K::s,  // 1C
    K::d,
    K::f,
    K::g,
    K::h,  // 20
    K::j,
    K::k,
    K::l,
    K::semicolon,  // 24
    K::apostrophe,
    K::grave,
    K::leftShift,
    K::backslash,  // 28
    K::z,
    K::x,
    K::c,
    K::v,  // 2C
    K::b,
    K::n,
    K::m,
    K::comma,  // 30
    K::period,
    K::slash,
    K::rightShift,
    K::keypadMultiply,  // 34
    K::leftAlt,
    K::space,
    K::capsLock,
    K::f1,  // 38
    K::f2,
    K::f3,
    K::f4,
    K::f5,  // 3C
    K::f6,
    K::f7,
    K::f8,
    K::f9,  // 40
    K::f10,
    K::numLock,
    K::scrollLock,
    K::keypad7,  // 44
    K::keypad8,
    K::keypad9,
    K::keypadMinus,
    K::keypad4,  // 48
    K::keypad5,
    K::keypad6,
    K::keypadPlus,
    K::keypad1,  // 4C
    K::keypad2,
    K::keypad3,
    K::keypad0,
    K::keypadPeriod,  // 50
    K::other,
    K::other,
    K::nonUsBackslash,
    K::f11,  // 54
    K::f12,  // 58
};

// The keys whose scan code the enhanced keyboard sends again with the E0 prefix.
constexpr std::pair<std::uint16_t, PcKey> enhancedKeys[] = {
    {0x1C, K::keypadEnter}, {0x1D, K::rightCtrl}, {0x35, K::keypadDivide}, {0x37, K::printScreen},
    {0x38, K::rightAlt},    {0x46, K::pause},     {0x47, K::home},         {0x48, K::up},
    {0x49, K::pageUp},      {0x4B, K::left},      {0x4D, K::right},        {0x4F, K::end},
    {0x50, K::down},        {0x51, K::pageDown},  {0x52, K::insert},       {0x53, K::del},
};

// Virtual keys whose scan code tells the wrong key, or that come without one.
constexpr std::pair<std::uint16_t, PcKey> byVirtualKey[] = {
    {0x03, K::pause},  // VK_CANCEL: Ctrl+Break
    {0x13, K::pause},      {0x90, K::numLock},  {0x91, K::scrollLock}, {0x2C, K::printScreen},
    {0x08, K::backspace},  {0x09, K::tab},      {0x0D, K::enter},      {0x1B, K::escape},
    {0x20, K::space},      {0x21, K::pageUp},   {0x22, K::pageDown},   {0x23, K::end},
    {0x24, K::home},       {0x25, K::left},     {0x26, K::up},         {0x27, K::right},
    {0x28, K::down},       {0x2D, K::insert},   {0x2E, K::del},        {0x10, K::leftShift},
    {0x11, K::leftCtrl},   {0x12, K::leftAlt},  {0x14, K::capsLock},   {0xA0, K::leftShift},
    {0xA1, K::rightShift}, {0xA2, K::leftCtrl}, {0xA3, K::rightCtrl},  {0xA4, K::leftAlt},
    {0xA5, K::rightAlt},
};

// Indexed by virtual key minus 'A', so the order must stay alphabetical.
constexpr PcKey letters[] = {K::a, K::b, K::c, K::d, K::e, K::f, K::g, K::h, K::i,
                             K::j, K::k, K::l, K::m, K::n, K::o, K::p, K::q, K::r,
                             K::s, K::t, K::u, K::v, K::w, K::x, K::y, K::z};
// Starts at 0 because it is indexed by virtual key minus '0'; on the scan-code row 0 comes after
// 9.
constexpr PcKey digits[] = {K::digit0, K::digit1, K::digit2, K::digit3, K::digit4,
                            K::digit5, K::digit6, K::digit7, K::digit8, K::digit9};
constexpr PcKey functionKeys[] = {K::f1, K::f2, K::f3, K::f4,  K::f5,  K::f6,
                                  K::f7, K::f8, K::f9, K::f10, K::f11, K::f12};

// A linear search over pairs, where the first match wins; a code that is not listed gives nullopt.
template <typename Table>
std::optional<PcKey> lookUp(const Table& table, std::uint16_t code) {
  for (const auto& [from, key] : table) {
    if (from == code)
      return key;
  }
  return std::nullopt;
}

// Letters, digits and function keys are contiguous ranges and are indexed directly: 0x74 - 0x70 =
// 4 gives F5. Everything else goes through the pair table.
std::optional<PcKey> keyOfVirtualKey(std::uint16_t vk) {
  if (vk >= 'A' && vk <= 'Z')
    return letters[vk - 'A'];
  if (vk >= '0' && vk <= '9')
    return digits[vk - '0'];
  if (vk >= 0x70 && vk <= 0x7B)  // VK_F1 to VK_F12
    return functionKeys[vk - 0x70];
  return lookUp(byVirtualKey, vk);
}

// The enhanced flag picks the table: 0x48 is Up with it and keypad 8 without it. An enhanced code
// that is not listed does not fall back to the plain table, where it would name a different key.
std::optional<PcKey> keyOfScanCode(std::uint16_t scan, bool enhanced) {
  if (enhanced)
    return lookUp(enhancedKeys, scan);
  // The size test must come before the index. A zero, out-of-range or `other` code becomes
  // nullopt, which lets consoleKeyOf try the virtual key instead.
  if (scan == 0 || scan >= byScanCode.size() || byScanCode[scan] == K::other)
    return std::nullopt;
  return byScanCode[scan];
}

// True when at least one of `bits` is set, so a left and right pair can be tested in one call.
bool has(std::uint32_t controlKeys, std::uint32_t bits) {
  return (controlKeys & bits) != 0;
}

// The keys that type text, where the layout's own character is taken as it is.
bool typesText(PcKey key) {
  return typesLayoutCharacter(key) || key == K::space;
}

}  // namespace

std::optional<PcKey> consoleKeyOf(const ConsoleKeyEvent& event) {
  // Pause, Num Lock and Ctrl+Break share scan codes with other keys; the virtual key tells.
  if (event.virtualKey == 0x03 || event.virtualKey == 0x13 || event.virtualKey == 0x90) {
    // Pause arrives with scan code 0x45, which byScanCode would read as Num Lock.
    return keyOfVirtualKey(event.virtualKey);
  }
  // The scan code goes first because it tells apart keys that share a virtual key: 0x10 alone
  // always gives left Shift, while scan code 0x36 gives right Shift. It also keeps keypad 7 a
  // keypad key when the console names it Home.
  if (const auto key =
          keyOfScanCode(event.scanCode, has(event.controlKeys, consoleControl::enhancedKey)))
    return key;
  return keyOfVirtualKey(event.virtualKey);
}

std::uint8_t flagsAfterEvent(const ConsoleKeyEvent& event, std::uint8_t flags) {
  using namespace consoleControl;
  const std::uint32_t state = event.controlKeys;
  std::uint8_t reported = 0;
  // The console has one Shift bit for both sides. Right Shift is therefore reported only on the
  // event that presses it; any other event with Shift held reports left Shift.
  if (has(state, shift)) {
    const auto key = consoleKeyOf(event);
    const bool right = key == K::rightShift && event.down;
    reported |= right ? keyboardFlag::rightShift : keyboardFlag::leftShift;
  }
  if (has(state, leftCtrl | rightCtrl))
    reported |= keyboardFlag::ctrl;
  if (has(state, leftAlt | rightAlt))
    reported |= keyboardFlag::alt;
  if (has(state, scrollLock))
    reported |= keyboardFlag::scrollLock;
  if (has(state, capsLock))
    reported |= keyboardFlag::capsLock;
  // Num Lock and Insert carry over from `flags`; the console's own Num Lock bit is not consulted.
  const std::uint8_t ownBits = keyboardFlag::numLock | keyboardFlag::insert;
  std::uint8_t kept = flags & ownBits;
  // Only a press can toggle the two kept bits. The result of flagsAfterPress is masked with
  // ownBits, so the other bits stay as the console reported them.
  if (event.down) {
    // The PC keyboard's rule, with what is held: Alt+Insert toggles nothing, and the keypad's
    // 0 toggles Insert when it reads as Insert.
    if (const auto key = consoleKeyOf(event))
      kept = flagsAfterPress(*key, static_cast<std::uint8_t>(reported | kept)) & ownBits;
  }
  return static_cast<std::uint8_t>(reported | kept);
}

// Nullopt means no press at all, while a default KeyPress still counts as one and is queued by the
// caller.
std::optional<KeyPress> consoleKeyPress(const ConsoleKeyEvent& event, std::uint8_t flags) {
  if (!event.down)
    return std::nullopt;
  using namespace consoleControl;
  const auto key = consoleKeyOf(event);
  const bool ctrl = has(event.controlKeys, leftCtrl | rightCtrl);
  const bool alt = has(event.controlKeys, leftAlt | rightAlt);
  // AltGr is Ctrl and Alt at once; what it types is a character like any other.
  const bool plainTyping = (!ctrl && !alt) || (ctrl && alt);
  // Characters below 32 are control codes, such as 1 for Ctrl+A, and go by key instead. A known
  // key that types no text also goes by key, even if the console supplied a character. An unknown
  // key is accepted on its character alone.
  if (event.character >= 32 && plainTyping && (!key || typesText(*key)))
    return pcCharacterPress(event.character, key);
  if (!key)
    return KeyPress{};
  // Starts from the status byte, which supplies Num Lock, then overrides Shift, Ctrl, Alt and Caps
  // Lock from the event, since `flags` predates it.
  ShiftState state = shiftStateOf(flags);
  state.shift = has(event.controlKeys, shift);
  state.ctrl = ctrl;
  state.alt = alt;
  state.capsLock = has(event.controlKeys, capsLock);
  return pcKeyPress(*key, state);
}

}  // namespace zorabel
