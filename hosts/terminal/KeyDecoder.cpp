#include "hosts/terminal/KeyDecoder.h"

#include <array>
#include <optional>
#include <string_view>
#include <type_traits>

#include "console/Cp437.h"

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

struct Codes {
  BufferedKey plain, shift, ctrl, alt;
};

// What the PC keyboard stores for each key, alone and with Shift, Ctrl or Alt. Codes the
// PC discards are stored all the same, as the PC did; reading them yields no key string.
Codes codesOf(Named key) {
  const auto ext = [](int plain, int shift, int ctrl, int alt) {
    const auto code = [](int scan) { return BufferedKey{0, static_cast<std::uint8_t>(scan)}; };
    return Codes{code(plain), code(shift), code(ctrl), code(alt)};
  };
  switch (key) {
    case Named::up:
      return ext(72, 72, 141, 152);
    case Named::down:
      return ext(80, 80, 145, 160);
    case Named::left:
      return ext(75, 75, 115, 155);
    case Named::right:
      return ext(77, 77, 116, 157);
    case Named::home:
      return ext(71, 71, 119, 151);
    case Named::end:
      return ext(79, 79, 117, 159);
    case Named::pageUp:
      return ext(73, 73, 132, 153);
    case Named::pageDown:
      return ext(81, 81, 118, 161);
    case Named::insert:
      return ext(82, 82, 146, 162);
    case Named::del:
      return ext(83, 83, 147, 163);
    case Named::centre:
      return ext(76, 76, 143, 76);
    case Named::enter:
      return {{13, 28}, {13, 28}, {10, 28}, {0, 28}};
    case Named::keypadEnter:
      return {{13, 224}, {13, 224}, {10, 224}, {0, 166}};
    case Named::escapeKey:
      return {{27, 1}, {27, 1}, {27, 1}, {0, 1}};
    case Named::backspace:
      return {{8, 14}, {8, 14}, {127, 14}, {0, 14}};
    case Named::tab:
      return {{9, 15}, {0, 15}, {0, 148}, {0, 165}};
    default:
      break;
  }
  const int n = static_cast<int>(key) - static_cast<int>(Named::f1);  // 0 for F1
  if (n < 10)
    return ext(59 + n, 84 + n, 94 + n, 104 + n);
  return ext(133 + n - 10, 135 + n - 10, 137 + n - 10, 139 + n - 10);
}

KeyPress pressOf(Named key, Modifiers mods) {
  const Codes codes = codesOf(key);
  if (mods.alt)
    return {codes.alt};
  if (mods.ctrl)
    return {codes.ctrl};
  if (mods.shift)
    return {codes.shift};
  return {codes.plain};
}

// The scan code of the key that types ASCII `c` on a US keyboard; 0 when none does.
std::uint8_t scanOf(char32_t c) {
  static constexpr std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr int rowStarts[] = {16, 30, 44};
  if (c >= 'A' && c <= 'Z')
    c = c - 'A' + 'a';
  for (int r = 0; r < 3; ++r) {
    const auto at = rows[r].find(static_cast<char>(c));
    if (c < 128 && at != std::string_view::npos)
      return static_cast<std::uint8_t>(rowStarts[r] + at);
  }
  static constexpr std::string_view plain = "1234567890-=[];'`\\,./ ";
  static constexpr std::string_view shifted = "!@#$%^&*()_+{}:\"~|<>? ";
  static constexpr std::array<std::uint8_t, 22> scans = {
      2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 26, 27, 39, 40, 41, 43, 51, 52, 53, 57};
  if (c >= 128)
    return 0;
  for (const auto& set : {plain, shifted}) {
    const auto at = set.find(static_cast<char>(c));
    if (at != std::string_view::npos)
      return scans[at];
  }
  return 0;
}

bool isLetter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

KeyPress ctrlCharacter(char32_t c) {
  const auto key = [](int character, int scan) {
    return KeyPress{
        BufferedKey{static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scan)}};
  };
  if (isLetter(c))
    return key(static_cast<int>(c & 31), scanOf(c));
  switch (c) {
    case '@':
    case '2':
      return key(0, 3);
    case '6':
    case '^':
      return key(30, 7);
    case '-':
    case '_':
      return key(31, 12);
    case '[':
    case '{':
      return key(27, 26);
    case '\\':
    case '|':
      return key(28, 43);
    case ']':
    case '}':
      return key(29, 27);
    case ' ':
      return key(32, 57);
    default:
      return {};
  }
}

KeyPress altCharacter(char32_t c) {
  static constexpr std::string_view digitRow = "1234567890-=";
  if (c >= 128)
    return {};
  if (c == ' ')
    return {BufferedKey{32, 57}};
  const auto at = digitRow.find(static_cast<char>(c));
  if (at != std::string_view::npos)
    return {BufferedKey{0, static_cast<std::uint8_t>(120 + at)}};
  const std::uint8_t scan = scanOf(c);
  if (scan == 0)
    return {};
  return {BufferedKey{0, scan}};
}

// A typed character; `c` is what the key produced, shift already applied.
KeyPress characterPress(char32_t c, Modifiers mods) {
  if (mods.alt)
    return altCharacter(c);
  if (mods.ctrl)
    return ctrlCharacter(c);
  if (c < 32 || c == 127)
    return {};
  const auto code = unicodeToCp437(c);
  if (!code)
    return {};
  return {BufferedKey{*code, c < 128 ? scanOf(c) : std::uint8_t{0}}};
}

// A control byte as a terminal sends it for a key.
KeyPress controlPress(std::uint8_t byte, bool alt) {
  const Modifiers mods{false, alt, false};
  switch (byte) {
    case 0:
      return alt ? KeyPress{} : KeyPress{BufferedKey{0, 3}};
    case 8:
    case 127:
      return pressOf(Named::backspace, mods);
    case 9:
      return pressOf(Named::tab, mods);
    case 13:
      return pressOf(Named::enter, mods);
    case escape:
      return pressOf(Named::escapeKey, mods);
    case 10:
      return alt ? KeyPress{} : KeyPress{BufferedKey{10, 36}};
    case 28:
      return alt ? KeyPress{} : KeyPress{BufferedKey{28, 43}};
    case 29:
      return alt ? KeyPress{} : KeyPress{BufferedKey{29, 27}};
    case 30:
      return alt ? KeyPress{} : KeyPress{BufferedKey{30, 7}};
    case 31:
      return alt ? KeyPress{} : KeyPress{BufferedKey{31, 12}};
    default:
      break;
  }
  if (alt)
    return {};  // Ctrl+Alt with a letter: nothing the PC stores
  return ctrlCharacter(static_cast<char32_t>('a' + byte - 1));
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
  held_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<DecodedInput> out;
  decodeHeld(out);
  return out;
}

std::vector<DecodedInput> KeyDecoder::feed(const std::string& bytes) {
  return feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<DecodedInput> KeyDecoder::expire() {
  std::vector<DecodedInput> out;
  while (!held_.empty()) {
    std::size_t taken = decodeOne(held_, out, true);
    if (taken == 0)
      taken = held_.size();
    held_.erase(0, taken);
  }
  return out;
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
