#include "hosts/terminal/KeyDecoder.h"

#include <array>
#include <optional>
#include <string_view>
#include <type_traits>

#include "console/PcKeyboard.h"

namespace zorabel {

namespace {

constexpr std::uint8_t escape = 0x1b;
// Longer than any key or answer a terminal sends: what runs on is garbage and is dropped.
constexpr std::size_t longestSequence = 64;

// What one escape sequence means: nothing, or one press or reply.
using Meaning = std::vector<DecodedInput>;

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  bool capsLock = false;
};

// The modifier parameter of xterm and kitty sequences: 1 + a bit mask.
Modifiers modifiersOf(int parameter) {
  if (parameter < 2)
    return {};
  const int mask = parameter - 1;
  return {(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 64) != 0};
}

enum class Named {
  up,
  down,
  left,
  right,
  home,
  end,
  pageUp,
  pageDown,
  insert,
  del,
  centre,
  enter,
  keypadEnter,
  escapeKey,
  backspace,
  tab,
  f1,  // f1 + n is F(n+1), up to F12
};

Named functionKey(int number) {
  return static_cast<Named>(static_cast<int>(Named::f1) + number - 1);
}

PcKey pcKeyOf(Named key) {
  switch (key) {
    case Named::up:
      return PcKey::up;
    case Named::down:
      return PcKey::down;
    case Named::left:
      return PcKey::left;
    case Named::right:
      return PcKey::right;
    case Named::home:
      return PcKey::home;
    case Named::end:
      return PcKey::end;
    case Named::pageUp:
      return PcKey::pageUp;
    case Named::pageDown:
      return PcKey::pageDown;
    case Named::insert:
      return PcKey::insert;
    case Named::del:
      return PcKey::del;
    case Named::centre:
      return PcKey::keypad5;
    case Named::enter:
      return PcKey::enter;
    case Named::keypadEnter:
      return PcKey::keypadEnter;
    case Named::escapeKey:
      return PcKey::escape;
    case Named::backspace:
      return PcKey::backspace;
    case Named::tab:
      return PcKey::tab;
    default:
      break;
  }
  const int n = static_cast<int>(key) - static_cast<int>(Named::f1);  // 0 for F1
  return static_cast<PcKey>(static_cast<int>(PcKey::f1) + n);
}

ShiftState stateOf(Modifiers mods) {
  return {mods.shift, mods.ctrl, mods.alt, mods.capsLock, false};
}

KeyPress pressOf(Named key, Modifiers mods) {
  // The terminal has read the keypad already: its centre is the keypad's 5 with Num Lock off,
  // whatever else is held but Ctrl.
  if (key == Named::centre)
    return pcKeyPress(PcKey::keypad5, {false, mods.ctrl, false, false, false});
  KeyPress press = pcKeyPress(pcKeyOf(key), stateOf({mods.shift, mods.alt, mods.ctrl, false}));
  // A terminal cannot tell the cursor block from the keypad: both are stored as the keypad's.
  if (press.key && press.key->character == 0xE0)
    press.key->character = 0;
  return press;
}

KeyPress ctrlCharacter(char32_t c) {
  const auto typing = usKeyTyping(c);
  if (!typing)
    return {};
  return pcKeyPress(typing->key, {typing->shifted, true, false, false, false});
}

KeyPress altCharacter(char32_t c) {
  const auto typing = usKeyTyping(c);
  if (!typing)
    return {};
  return pcKeyPress(typing->key, {typing->shifted, false, true, false, false});
}

// A typed character; `c` is what the key produced, shift already applied.
KeyPress characterPress(char32_t c, Modifiers mods) {
  if (mods.alt)
    return altCharacter(c);
  if (mods.ctrl)
    return ctrlCharacter(c);
  const auto typing = usKeyTyping(c);
  return pcCharacterPress(c, typing ? std::optional(typing->key) : std::nullopt);
}

// A control byte as a terminal sends it for a key.
KeyPress controlPress(std::uint8_t byte, bool alt) {
  const Modifiers mods{false, alt, false};
  switch (byte) {
    case 8:
    case 127:
      return pressOf(Named::backspace, mods);
    case 9:
      return pressOf(Named::tab, mods);
    case 13:
      return pressOf(Named::enter, mods);
    case escape:
      return pressOf(Named::escapeKey, mods);
    default:
      break;
  }
  if (alt)
    return {};  // Ctrl+Alt with a key: nothing the PC stores
  // Ctrl with @, a letter, \, ], ^ or _ sends that character's code minus 64.
  return ctrlCharacter(static_cast<char32_t>(byte + 64));
}

// ---- parsed escape sequences ----

struct Sequence {
  char prefix = 0;                       // '?', '>', '<' or '=' for private forms
  std::vector<std::vector<int>> params;  // ';'-separated, each ':'-separated; -1 when empty
  char intermediate = 0;
  char final = 0;

  int param(std::size_t i, int fallback = -1) const {
    if (i >= params.size() || params[i].empty() || params[i][0] < 0)
      return fallback;
    return params[i][0];
  }
  int sub(std::size_t i, std::size_t j, int fallback = -1) const {
    if (i >= params.size() || j >= params[i].size() || params[i][j] < 0)
      return fallback;
    return params[i][j];
  }
  bool released() const { return sub(1, 1) == 3; }
};

std::optional<Named> tildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return Named::home;
    case 2:
      return Named::insert;
    case 3:
      return Named::del;
    case 4:
    case 8:
      return Named::end;
    case 5:
      return Named::pageUp;
    case 6:
      return Named::pageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return functionKey(number - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return functionKey(number - 11);
    case 23:
    case 24:
      return functionKey(number - 12);
    default:
      return std::nullopt;
  }
}

// F13 to F20 as the shifted F-keys: F1 to F8 in most terminals, F3 to F10 in rxvt.
std::optional<Named> shiftedFunctionKey(int number, KeyDialect dialect) {
  static constexpr std::array<int, 8> numbers = {25, 26, 28, 29, 31, 32, 33, 34};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] == number) {
      return functionKey(static_cast<int>(i) + (dialect == KeyDialect::rxvt ? 3 : 1));
    }
  }
  return std::nullopt;
}

std::optional<Named> letterKey(char final) {
  switch (final) {
    case 'A':
      return Named::up;
    case 'B':
      return Named::down;
    case 'C':
      return Named::right;
    case 'D':
      return Named::left;
    case 'H':
      return Named::home;
    case 'F':
      return Named::end;
    case 'E':
    case 'G':
      return Named::centre;
    case 'P':
      return Named::f1;
    case 'Q':
      return functionKey(2);
    case 'R':
      return functionKey(3);
    case 'S':
      return functionKey(4);
    default:
      return std::nullopt;
  }
}

// Keys of the kitty keyboard protocol with codes in the private-use area.
std::optional<KeyPress> kittyPrivateKey(int code, Modifiers mods) {
  static constexpr std::string_view keypadChars = "0123456789./*-+\r=,";  // 57399 ...
  if (code >= 57399 && code <= 57416) {
    const char c = keypadChars[static_cast<std::size_t>(code - 57399)];
    if (c == '\r')
      return pressOf(Named::keypadEnter, mods);
    return characterPress(static_cast<char32_t>(c), mods);
  }
  static constexpr std::array<Named, 11> keypadNamed = {
      Named::left, Named::right, Named::up,     Named::down, Named::pageUp, Named::pageDown,
      Named::home, Named::end,   Named::insert, Named::del,  Named::centre};
  if (code >= 57417 && code <= 57427) {
    return pressOf(keypadNamed[static_cast<std::size_t>(code - 57417)], mods);
  }
  return std::nullopt;
}

KeyPress kittyKey(const Sequence& s) {
  const int code = s.param(0, 0);
  const Modifiers mods = modifiersOf(s.param(1, 1));
  switch (code) {
    case 9:
      return pressOf(Named::tab, mods);
    case 13:
      return pressOf(Named::enter, mods);
    case 27:
      return pressOf(Named::escapeKey, mods);
    case 8:
    case 127:
      return pressOf(Named::backspace, mods);
    default:
      break;
  }
  if (code >= 57344 && code <= 63743) {
    if (auto key = kittyPrivateKey(code, mods))
      return *key;
    return KeyPress{};  // Shift, Ctrl, Alt, a lock key or another key of no PC code
  }
  if (code < 32 || code > 0x10ffff)
    return KeyPress{};
  char32_t c = static_cast<char32_t>(code);
  const int text = s.sub(2, 0);
  if (!mods.ctrl && !mods.alt && text >= 32) {
    c = static_cast<char32_t>(text);
  } else if (mods.shift && !mods.ctrl && !mods.alt && s.sub(0, 1) > 0) {
    c = static_cast<char32_t>(s.sub(0, 1));
  } else if ((mods.shift != mods.capsLock) && c >= 'a' && c <= 'z' && !mods.ctrl) {
    c = c - 'a' + 'A';
  }
  return characterPress(c, mods);
}

Meaning replyOf(const Sequence& s) {
  if (s.prefix != '?')
    return {};  // secondary attributes and the like: ignored
  if (s.final == 'u')
    return {TerminalReply{TerminalReply::Kind::keyboardProtocolFlags, s.param(0, 0)}};
  if (s.final == 'c')
    return {TerminalReply{TerminalReply::Kind::deviceAttributes, s.param(0, 0)}};
  if (s.final == 'y' && s.intermediate == '$' && s.param(0) == 2026) {
    return {TerminalReply{TerminalReply::Kind::synchronizedOutput, s.param(1, 0)}};
  }
  return {};
}

// rxvt marks modifiers by the final byte of its tilde forms.
Modifiers rxvtModifiers(char final) {
  if (final == '$')
    return {true, false, false};
  if (final == '^')
    return {false, false, true};
  if (final == '@')
    return {true, false, true};
  return {};
}

Meaning csiMeaning(const Sequence& s, KeyDialect dialect, bool alt) {
  if (s.prefix != 0)
    return replyOf(s);
  if (s.released())
    return {};
  Modifiers mods = modifiersOf(s.param(1, 1));
  mods.alt = mods.alt || alt;
  if (s.final == 'u') {
    if (alt && s.params.size() < 2)
      return {};
    return {kittyKey(s)};
  }
  if (s.final == '~' || s.final == '$' || s.final == '^' || s.final == '@') {
    if (s.final != '~') {
      const Modifiers rxvt = rxvtModifiers(s.final);
      mods.shift = rxvt.shift;
      mods.ctrl = rxvt.ctrl;
    }
    const int number = s.param(0, 0);
    if (number == 200 || number == 201)
      return {};         // paste brackets
    if (number == 27) {  // xterm's modifyOtherKeys form: modifiers, then the key's code
      Sequence asKitty;
      const bool altInParameter = modifiersOf(s.param(1, 1)).alt;
      asKitty.params = {{s.param(2, 0)}, {s.param(1, 1) + (alt && !altInParameter ? 2 : 0)}};
      return {kittyKey(asKitty)};
    }
    if (auto key = tildeKey(number))
      return {pressOf(*key, mods)};
    if (auto key = shiftedFunctionKey(number, dialect)) {
      mods.shift = true;
      return {pressOf(*key, mods)};
    }
    return {KeyPress{}};
  }
  if (s.final == 'Z')
    return {pressOf(Named::tab, {true, mods.alt, mods.ctrl})};
  if (s.final >= 'a' && s.final <= 'd') {  // rxvt: Shift with an arrow
    static constexpr std::array<Named, 4> arrows = {Named::up, Named::down, Named::right,
                                                    Named::left};
    return {pressOf(arrows[static_cast<std::size_t>(s.final - 'a')], {true, mods.alt, false})};
  }
  if (auto key = letterKey(s.final))
    return {pressOf(*key, mods)};
  return {KeyPress{}};  // a key the PC keyboard does not have
}

Meaning ss3Meaning(char final, int modifierParameter, bool alt) {
  Modifiers mods = modifiersOf(modifierParameter);
  mods.alt = mods.alt || alt;
  if (final >= 'a' && final <= 'd') {  // rxvt: Ctrl with an arrow
    static constexpr std::array<Named, 4> arrows = {Named::up, Named::down, Named::right,
                                                    Named::left};
    return {pressOf(arrows[static_cast<std::size_t>(final - 'a')], {false, mods.alt, true})};
  }
  if (final == 'M')
    return {pressOf(Named::keypadEnter, mods)};
  static constexpr std::string_view keypad = "*+,-./0123456789";  // 'j' to 'y'
  if (final >= 'j' && final <= 'y') {
    return {
        characterPress(static_cast<char32_t>(keypad[static_cast<std::size_t>(final - 'j')]), mods)};
  }
  if (final == 'X')
    return {characterPress('=', mods)};
  if (auto key = letterKey(final))
    return {pressOf(*key, mods)};
  return {KeyPress{}};
}

// Reads "ESC [ ..." from `text` (which starts with ESC [). Returns the bytes it takes, or 0
// when the sequence is not finished yet. `dropped` tells a malformed sequence.
std::size_t scanCsi(std::string_view text, Sequence& s, bool& dropped) {
  std::size_t i = 2;
  if (i < text.size() && (text[i] == '?' || text[i] == '>' || text[i] == '<' || text[i] == '=')) {
    s.prefix = text[i++];
  }
  std::vector<int> current;
  int number = -1;
  const auto endParam = [&] {
    current.push_back(number);
    number = -1;
  };
  bool anyParam = false;
  for (; i < text.size(); ++i) {
    if (i >= longestSequence) {
      dropped = true;
      return i;
    }
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= '0' && b <= '9') {
      number = number < 0 ? b - '0' : (number > 9'999'999 ? number : number * 10 + (b - '0'));
      anyParam = true;
    } else if (b == ':') {
      endParam();
    } else if (b == ';') {
      endParam();
      s.params.push_back(std::move(current));
      current.clear();
      anyParam = true;
    } else if (b == '$' && s.prefix == 0) {  // rxvt's Shift form ends here
      s.final = '$';
      break;
    } else if (b >= 0x20 && b <= 0x2f) {
      s.intermediate = static_cast<char>(b);
    } else if (b >= 0x40 && b <= 0x7e) {
      s.final = static_cast<char>(b);
      break;
    } else {  // a control byte inside a sequence: what came so far is garbage
      dropped = true;
      return i;
    }
  }
  if (i >= text.size())
    return 0;
  if (anyParam || number >= 0 || !current.empty()) {
    endParam();
    s.params.push_back(std::move(current));
  }
  return i + 1;
}

// UTF-8 (or one-byte) character at the start of `text`: its length, 0 when incomplete, and
// the character (nullopt for a malformed byte).
std::size_t scanCharacter(std::string_view text, InputEncoding encoding,
                          std::optional<char32_t>& c) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80 || encoding == InputEncoding::latin1) {
    c = lead;
    return 1;
  }
  std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
  if (length == 0 || lead > 0xf4) {
    c = std::nullopt;
    return 1;
  }
  char32_t value = lead & (0x7f >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if (k >= text.size())
      return 0;
    const auto next = static_cast<unsigned char>(text[k]);
    if ((next & 0xc0) != 0x80) {
      c = std::nullopt;
      return k;
    }
    value = (value << 6) | (next & 0x3f);
  }
  static constexpr std::array<char32_t, 5> least = {0, 0, 0x80, 0x800, 0x10000};
  const bool valid =
      value >= least[length] && value <= 0x10ffff && !(value >= 0xd800 && value <= 0xdfff);
  c = valid ? std::optional<char32_t>(value) : std::nullopt;
  return length;
}

}  // namespace

KeyDecoder::KeyDecoder(KeyDialect dialect, InputEncoding encoding)
    : dialect_(dialect), encoding_(encoding) {}

std::vector<DecodedInput> KeyDecoder::feed(std::span<const std::uint8_t> bytes) {
  std::vector<DecodedInput> out;
  feed(bytes, out);
  return out;
}

void KeyDecoder::feed(std::span<const std::uint8_t> bytes, std::vector<DecodedInput>& out) {
  held_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  decodeHeld(out);
}

std::vector<DecodedInput> KeyDecoder::feed(const std::string& bytes) {
  return feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<DecodedInput> KeyDecoder::expire() {
  std::vector<DecodedInput> out;
  expire(out);
  return out;
}

void KeyDecoder::expire(std::vector<DecodedInput>& out) {
  while (!held_.empty()) {
    std::size_t taken = decodeOne(held_, out, true);
    if (taken == 0)
      taken = held_.size();
    held_.erase(0, taken);
  }
}

void KeyDecoder::decodeHeld(std::vector<DecodedInput>& out) {
  const std::string_view all = held_;
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t taken = decodeOne(all.substr(start), out, false);
    if (taken == 0)
      break;
    start += taken;
  }
  held_.erase(0, start);
}

std::size_t KeyDecoder::decodeOne(std::string_view text, std::vector<DecodedInput>& out,
                                  bool atTimeout) const {
  const auto first = static_cast<unsigned char>(text[0]);
  const auto push = [&out](auto&& meaning) {
    if constexpr (std::is_same_v<std::decay_t<decltype(meaning)>, Meaning>) {
      out.insert(out.end(), meaning.begin(), meaning.end());
    } else {
      out.push_back(meaning);
    }
  };
  if (first != escape) {
    if (first < 32 || first == 127) {
      push(controlPress(first, false));
      return 1;
    }
    std::optional<char32_t> c;
    const std::size_t length = scanCharacter(text, encoding_, c);
    if (length == 0 && !atTimeout)
      return 0;
    if (length == 0)
      return text.size();  // a character cut short: dropped
    if (c)
      push(characterPress(*c, {}));
    return length;
  }
  // Escape: the key itself, an Alt prefix, or the start of a sequence.
  if (text.size() == 1) {
    if (!atTimeout)
      return 0;
    push(pressOf(Named::escapeKey, {}));
    return 1;
  }
  bool alt = false;
  std::size_t offset = 0;
  if (text[1] == escape && text.size() >= 3 && (text[2] == '[' || text[2] == 'O')) {
    alt = true;  // Alt with a key that sends a sequence, in the Escape-prefix style
    offset = 1;
  }
  const std::string_view seq = text.substr(offset);
  if (seq[1] == '[') {
    if (seq.size() == 2) {
      if (!atTimeout)
        return 0;
      push(altCharacter('['));
      return text.size();
    }
    if (seq[2] == '[') {  // the Linux console's F1 to F5
      if (seq.size() < 4)
        return atTimeout ? text.size() : 0;
      if (seq[3] >= 'A' && seq[3] <= 'E') {
        push(pressOf(functionKey(seq[3] - 'A' + 1), {false, alt, false}));
      }
      return offset + 4;
    }
    Sequence s;
    bool dropped = false;
    const std::size_t length = scanCsi(seq, s, dropped);
    if (length == 0)
      return atTimeout ? text.size() : 0;
    if (!dropped)
      push(csiMeaning(s, dialect_, alt));
    return offset + length;
  }
  if (seq[1] == 'O') {
    std::size_t i = 2;
    int modifier = 0;
    while (i < seq.size() && seq[i] >= '0' && seq[i] <= '9' && i < 6) {
      modifier = modifier * 10 + (seq[i] - '0');
      ++i;
    }
    if (i >= seq.size()) {
      if (!atTimeout)
        return 0;
      if (seq.size() == 2)
        push(altCharacter('O'));
      return text.size();
    }
    const auto final = static_cast<unsigned char>(seq[i]);
    if (final >= 0x40 && final <= 0x7e)
      push(ss3Meaning(static_cast<char>(final), modifier, alt));
    else
      --i;  // a control byte: the sequence was garbage, the byte is read afresh
    return offset + i + 1;
  }
  // Escape prefix: Alt with the next key.
  const auto next = static_cast<unsigned char>(text[1]);
  if (next == escape) {
    if (text.size() == 2 && !atTimeout)
      return 0;
    push(pressOf(Named::escapeKey, {false, true, false}));
    return 2;
  }
  if (next < 32 || next == 127) {
    push(controlPress(next, true));
    return 2;
  }
  std::optional<char32_t> c;
  const std::size_t length = scanCharacter(text.substr(1), encoding_, c);
  if (length == 0)
    return atTimeout ? text.size() : 0;
  if (c)
    push(altCharacter(*c));
  return 1 + length;
}

}  // namespace zorabel
