#include "hosts/terminal/KeyDecoder.h"

#include <array>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "console/PcKeyboard.h"

namespace zorabel {

namespace {

constexpr std::uint8_t escape = 0x1b;
// Longer than any key or answer a terminal sends: what runs on is garbage and is dropped.
constexpr std::size_t longestSequence = 64;
// The most digits an SS3 form's modifier has.
constexpr std::size_t longestSs3Modifier = 4;

bool isControl(std::uint8_t byte) {
  return byte < 32 || byte == 127;
}

bool isDigit(std::uint8_t byte) {
  return byte >= '0' && byte <= '9';
}

bool isFinal(std::uint8_t byte) {
  return byte >= 0x40 && byte <= 0x7e;
}

// '?', '>', '<' or '=' right after CSI: a private form, a terminal's answer.
bool isPrivatePrefix(std::uint8_t byte) {
  return byte >= 0x3c && byte <= 0x3f;
}

// ---- framing: the held bytes cut into units ----

// One unit of input: a key's bytes, or an answer's.
struct Unit {
  enum class Kind {
    dropped,        // garbage, or a malformed character
    keyByte,        // a control byte as a key sends it, Escape included
    character,      // a typed character
    csi,            // ESC [ and a body
    ss3,            // ESC O, modifier digits and a final byte
    linuxFunction,  // the Linux console's ESC [ [ letter
    dcs,            // ESC P, a digit and a body up to the string terminator: an answer
  };
  Kind kind = Kind::dropped;
  bool alt = false;       // after an Escape prefix
  char32_t value = 0;     // the byte, the character, the final byte or the letter
  int modifier = 0;       // SS3's
  std::string_view body;  // CSI's, after ESC [ up to and with the final byte; DCS's, after
                          // ESC P up to the terminator
};

// One pass over the held bytes, a state per byte, up to the end of the first unit. "Alt" is
// an Escape prefix: the Escape itself, or a second Escape before a sequence.
class Framer {
 public:
  Framer(std::string_view text, InputEncoding encoding) : text_(text), encoding_(encoding) {}

  // The bytes the first unit takes; 0 while it is unfinished.
  std::size_t frame() {
    for (std::size_t at = 0; at < text_.size(); ++at) {
      if (const std::size_t length = step(at, static_cast<std::uint8_t>(text_[at])))
        return length;
    }
    readUnfinished();
    return 0;
  }

  // The unit framed; when it is unfinished, what its bytes mean if no more come.
  const Unit& unit() const { return unit_; }

 private:
  enum class State {
    start,
    escaped,
    escapedTwice,
    csiEntry,
    csiBody,
    linuxConsole,
    ss3,
    utf8,
    dcsEntry,
    dcsBody,
    dcsEnd
  };
  // The length of the unit finished, or 0 to go on.
  using Step = std::size_t;
  static constexpr Step goOn = 0;

  Step step(std::size_t at, std::uint8_t byte) {
    switch (state_) {
      case State::start:
        return start(byte);
      case State::escaped:
        return escaped(at, byte);
      case State::escapedTwice:
        return escapedTwice(at, byte);
      case State::csiEntry:
        return csiEntry(at, byte);
      case State::csiBody:
        return csiBody(at, byte);
      case State::linuxConsole:
        return finish(Unit::Kind::linuxFunction, at + 1, byte);
      case State::ss3:
        return ss3(at, byte);
      case State::utf8:
        return utf8(at, byte);
      case State::dcsEntry:
        return dcsEntry(at, byte);
      case State::dcsBody:
        return dcsBody(at, byte);
      case State::dcsEnd:
        return dcsEnd(at, byte);
    }
    return goOn;
  }

  Step finish(Unit::Kind kind, std::size_t length, char32_t value = 0) {
    unit_.kind = kind;
    unit_.alt = alt_;
    unit_.value = value;
    return length;
  }

  Step goTo(State state) {
    state_ = state;
    return goOn;
  }

  Step start(std::uint8_t byte) {
    if (byte == escape)
      return goTo(State::escaped);
    if (isControl(byte))
      return finish(Unit::Kind::keyByte, 1, byte);
    return characterStart(0, byte);
  }

  Step escaped(std::size_t at, std::uint8_t byte) {
    if (byte == '[')
      return enterCsi(at);
    if (byte == 'O')
      return goTo(State::ss3);
    if (byte == escape)
      return goTo(State::escapedTwice);
    if (byte == 'P') {
      bodyStart_ = at + 1;
      return goTo(State::dcsEntry);
    }
    alt_ = true;
    if (isControl(byte))
      return finish(Unit::Kind::keyByte, at + 1, byte);
    return characterStart(at, byte);
  }

  // A second Escape is a prefix only before a sequence; else it is Alt with the Escape key.
  Step escapedTwice(std::size_t at, std::uint8_t byte) {
    alt_ = true;
    if (byte != '[' && byte != 'O')
      return finish(Unit::Kind::keyByte, at, escape);
    sequenceStart_ = 1;
    return byte == '[' ? enterCsi(at) : goTo(State::ss3);
  }

  Step enterCsi(std::size_t at) {
    bodyStart_ = at + 1;
    return goTo(State::csiEntry);
  }

  Step csiEntry(std::size_t at, std::uint8_t byte) {
    if (byte == '[')
      return goTo(State::linuxConsole);
    state_ = State::csiBody;
    if (isPrivatePrefix(byte)) {
      privateForm_ = true;
      return goOn;
    }
    return csiBody(at, byte);
  }

  // Parameters and intermediates up to a final byte; rxvt's Shift form ends with '$'.
  Step csiBody(std::size_t at, std::uint8_t byte) {
    if (at - sequenceStart_ >= longestSequence)
      return finish(Unit::Kind::dropped, at);
    if (isFinal(byte) || (byte == '$' && !privateForm_)) {
      unit_.body = text_.substr(bodyStart_, at + 1 - bodyStart_);
      return finish(Unit::Kind::csi, at + 1);
    }
    if (byte >= 0x20 && byte <= ';')
      return goOn;
    // Any other byte: what came so far is garbage, and the byte is read afresh.
    return finish(Unit::Kind::dropped, at);
  }

  Step ss3(std::size_t at, std::uint8_t byte) {
    if (isDigit(byte) && modifierDigits_ < longestSs3Modifier) {
      modifier_ = modifier_ * 10 + (byte - '0');
      ++modifierDigits_;
      return goOn;
    }
    if (isFinal(byte)) {
      unit_.modifier = modifier_;
      return finish(Unit::Kind::ss3, at + 1, byte);
    }
    return finish(Unit::Kind::dropped, at);
  }

  // A terminal's answers start with a digit; Alt+Shift+P is ESC P and then a key of its own,
  // which is read afresh.
  Step dcsEntry(std::size_t at, std::uint8_t byte) {
    if (isDigit(byte))
      return goTo(State::dcsBody);
    alt_ = true;
    return finish(Unit::Kind::character, at, 'P');
  }

  Step dcsBody(std::size_t at, std::uint8_t byte) {
    if (at - sequenceStart_ >= longestSequence)
      return finish(Unit::Kind::dropped, at);
    if (byte == escape)
      return goTo(State::dcsEnd);
    return goOn;
  }

  // ESC \ ends the string; an Escape before anything else was a key: the rest is read afresh.
  Step dcsEnd(std::size_t at, std::uint8_t byte) {
    if (byte != '\\')
      return finish(Unit::Kind::dropped, at - 1);
    unit_.body = text_.substr(bodyStart_, at - 1 - bodyStart_);
    return finish(Unit::Kind::dcs, at + 1);
  }

  Step characterStart(std::size_t at, std::uint8_t lead) {
    if (lead < 0x80 || encoding_ == InputEncoding::latin1)
      return finish(Unit::Kind::character, at + 1, lead);
    utf8Length_ = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
    if (utf8Length_ == 0 || lead > 0xf4)
      return finish(Unit::Kind::dropped, at + 1);
    utf8Missing_ = utf8Length_ - 1;
    value_ = lead & (0x7f >> utf8Length_);
    return goTo(State::utf8);
  }

  Step utf8(std::size_t at, std::uint8_t byte) {
    if ((byte & 0xc0) != 0x80)
      return finish(Unit::Kind::dropped, at);  // the byte starts something else
    value_ = (value_ << 6) | (byte & 0x3f);
    if (--utf8Missing_ > 0)
      return goOn;
    static constexpr std::array<char32_t, 5> least = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = value_ >= least[utf8Length_] && value_ <= 0x10ffff &&
                       !(value_ >= 0xd800 && value_ <= 0xdfff);
    if (!valid)
      return finish(Unit::Kind::dropped, at + 1);
    return finish(Unit::Kind::character, at + 1, value_);
  }

  // The bytes as they stand: a lone Escape is the key, Escape with '[', 'O' or Escape is Alt
  // with that key, anything longer is dropped.
  void readUnfinished() {
    alt_ = state_ != State::escaped;
    switch (state_) {
      case State::escaped:
      case State::escapedTwice:
        finish(Unit::Kind::keyByte, 0, escape);
        break;
      case State::csiEntry:
        finish(Unit::Kind::character, 0, '[');
        break;
      case State::dcsEntry:
        finish(Unit::Kind::character, 0, 'P');
        break;
      case State::ss3:
        finish(modifierDigits_ == 0 ? Unit::Kind::character : Unit::Kind::dropped, 0, 'O');
        break;
      default:
        finish(Unit::Kind::dropped, 0);
    }
  }

  std::string_view text_;
  InputEncoding encoding_;
  Unit unit_;
  State state_ = State::start;
  bool alt_ = false;
  std::size_t sequenceStart_ = 0;  // the sequence's own Escape: 1 after an Alt prefix
  std::size_t bodyStart_ = 0;
  bool privateForm_ = false;
  int modifier_ = 0;
  std::size_t modifierDigits_ = 0;
  std::size_t utf8Length_ = 0;
  std::size_t utf8Missing_ = 0;
  char32_t value_ = 0;
};

// ---- CSI parameters ----

struct Sequence {
  static constexpr std::size_t keptParams = 3;
  static constexpr std::size_t keptParts = 2;

  char prefix = 0;  // '?', '>', '<' or '=' for private forms
  char intermediate = 0;
  char final = 0;
  std::size_t paramCount = 0;  // ';'-separated
  // The first ':'-separated parts of the first parameters; -1 where empty or absent.
  std::array<std::array<int, keptParts>, keptParams> parts = {{{-1, -1}, {-1, -1}, {-1, -1}}};

  int param(std::size_t i, int fallback = -1) const { return sub(i, 0, fallback); }
  int sub(std::size_t i, std::size_t j, int fallback = -1) const {
    if (i >= keptParams || j >= keptParts || parts[i][j] < 0)
      return fallback;
    return parts[i][j];
  }
  void setPart(std::size_t i, std::size_t j, int value) {
    if (i < keptParams && j < keptParts)
      parts[i][j] = value;
  }
  bool released() const { return sub(1, 1) == 3; }
};

// `body`: what the framer cut after ESC [, the final byte last.
Sequence parseCsi(std::string_view body) {
  Sequence s;
  std::size_t i = 0;
  if (isPrivatePrefix(static_cast<std::uint8_t>(body[0])))
    s.prefix = body[i++];
  int number = -1;
  std::size_t part = 0;
  bool anyParam = false;
  const auto endPart = [&] {
    s.setPart(s.paramCount, part++, number);
    number = -1;
  };
  for (; i + 1 < body.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(body[i]);
    if (isDigit(b)) {
      number = number < 0 ? b - '0' : (number > 9'999'999 ? number : number * 10 + (b - '0'));
    } else if (b == ':' || b == ';') {
      endPart();
      if (b == ';') {
        ++s.paramCount;
        part = 0;
      }
    } else {
      s.intermediate = static_cast<char>(b);
      continue;
    }
    anyParam = true;
  }
  s.final = body.back();
  if (anyParam) {
    endPart();
    ++s.paramCount;
  }
  return s;
}

// ---- presses ----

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

PcKey keyAfter(PcKey key, int by) {
  return static_cast<PcKey>(static_cast<int>(key) + by);
}

PcKey functionKey(int number) {
  return keyAfter(PcKey::f1, number - 1);
}

KeyPress pressOf(PcKey key, Modifiers mods) {
  // The terminal has read the keypad already: its centre is the keypad's 5 with Num Lock off,
  // whatever else is held but Ctrl.
  if (key == PcKey::keypad5)
    return pcKeyPress(PcKey::keypad5, {false, mods.ctrl, false, false, false});
  KeyPress press = pcKeyPress(key, {mods.shift, mods.ctrl, mods.alt, false, false});
  // A terminal cannot tell the cursor block from the keypad: both are stored as the keypad's.
  if (press.key && press.key->character == 0xE0)
    press.key->character = 0;
  return press;
}

// A typed character; `c` is what the key produced, shift already applied.
KeyPress characterPress(char32_t c, Modifiers mods) {
  const auto typing = usKeyTyping(c);
  if (mods.alt || mods.ctrl) {  // the key with Alt, or else with Ctrl
    if (!typing)
      return {};
    return pcKeyPress(typing->key, {typing->shifted, !mods.alt, mods.alt, false, false});
  }
  return pcCharacterPress(c, typing ? std::optional(typing->key) : std::nullopt);
}

// ---- the tables ----

struct KeyOfCode {
  int code;
  PcKey key;
};

// Keys by a small code (a control byte, a final byte, a tilde form's number), looked up in
// one step.
template <std::size_t Size>
class KeyTable {
 public:
  constexpr KeyTable(std::initializer_list<KeyOfCode> keys) {
    for (const KeyOfCode& entry : keys)
      keys_[static_cast<std::size_t>(entry.code)] = entry.key;
  }

  std::optional<PcKey> operator[](std::int64_t code) const {
    if (code < 0 || static_cast<std::size_t>(code) >= Size)
      return std::nullopt;
    return keys_[static_cast<std::size_t>(code)];
  }

 private:
  std::array<std::optional<PcKey>, Size> keys_{};
};

// The control bytes of keys, and the same keys' codes in the kitty protocol. A line feed is
// Enter: alacritty's keypad Enter sends one, and Ctrl+J, which also does, is no key to read.
constexpr KeyTable<128> controlKeys = {{8, PcKey::backspace}, {127, PcKey::backspace},
                                       {9, PcKey::tab},       {10, PcKey::enter},
                                       {13, PcKey::enter},    {escape, PcKey::escape}};

// Final bytes of CSI and SS3 forms. E and G are the keypad's centre.
constexpr KeyTable<128> letterKeys = {
    {'A', PcKey::up},   {'B', PcKey::down}, {'C', PcKey::right},   {'D', PcKey::left},
    {'H', PcKey::home}, {'F', PcKey::end},  {'E', PcKey::keypad5}, {'G', PcKey::keypad5},
    {'P', PcKey::f1},   {'Q', PcKey::f2},   {'R', PcKey::f3},      {'S', PcKey::f4}};

// rxvt's a to d: the arrows with Shift (CSI) or Ctrl (SS3).
constexpr KeyTable<128> rxvtArrowKeys = {
    {'a', PcKey::up}, {'b', PcKey::down}, {'c', PcKey::right}, {'d', PcKey::left}};

// The numbers of the tilde forms.
constexpr KeyTable<35> tildeKeys = {
    {1, PcKey::home}, {7, PcKey::home},   {2, PcKey::insert},   {3, PcKey::del},  {4, PcKey::end},
    {8, PcKey::end},  {5, PcKey::pageUp}, {6, PcKey::pageDown}, {11, PcKey::f1},  {12, PcKey::f2},
    {13, PcKey::f3},  {14, PcKey::f4},    {15, PcKey::f5},      {17, PcKey::f6},  {18, PcKey::f7},
    {19, PcKey::f8},  {20, PcKey::f9},    {21, PcKey::f10},     {23, PcKey::f11}, {24, PcKey::f12}};

// F13 to F20 as the shifted F-keys: F1 to F8 in most terminals, F3 to F10 in rxvt.
constexpr KeyTable<35> shiftedFunctionKeys = {{25, PcKey::f1}, {26, PcKey::f2}, {28, PcKey::f3},
                                              {29, PcKey::f4}, {31, PcKey::f5}, {32, PcKey::f6},
                                              {33, PcKey::f7}, {34, PcKey::f8}};

// The kitty protocol's keypad codes from 57417 on; those below type characters.
constexpr int kittyKeypadCharacterCode = 57399;
constexpr std::string_view kittyKeypadCharacters = "0123456789./*-+\r=,";
constexpr std::array kittyKeypadKeys = {PcKey::left,   PcKey::right,    PcKey::up,     PcKey::down,
                                        PcKey::pageUp, PcKey::pageDown, PcKey::home,   PcKey::end,
                                        PcKey::insert, PcKey::del,      PcKey::keypad5};

// SS3's keypad in application mode: the finals j to y.
constexpr std::string_view ss3KeypadCharacters = "*+,-./0123456789";

// ---- meanings ----

KeyPress controlPress(std::uint8_t byte, bool alt) {
  const Modifiers mods{false, alt, false};
  if (const auto key = controlKeys[byte])
    return pressOf(*key, mods);
  if (alt)
    return {};  // Ctrl+Alt with a key: nothing the PC stores
  // Ctrl with @, a letter, \, ], ^ or _ sends that character's code minus 64.
  return characterPress(static_cast<char32_t>(byte + 64), {false, false, true});
}

// A kitty protocol key: its code, its shifted alternate and its text (-1 when not sent).
struct KittyKey {
  int code;
  int alternate = -1;
  int text = -1;
};

// Keys with codes in the private-use area.
std::optional<KeyPress> kittyPrivateKey(int code, Modifiers mods) {
  const int character = code - kittyKeypadCharacterCode;
  if (character >= 0 && character < static_cast<int>(kittyKeypadCharacters.size())) {
    const char c = kittyKeypadCharacters[static_cast<std::size_t>(character)];
    if (c == '\r')
      return pressOf(PcKey::keypadEnter, mods);
    return characterPress(static_cast<char32_t>(c), mods);
  }
  const int key = character - static_cast<int>(kittyKeypadCharacters.size());
  if (key >= 0 && key < static_cast<int>(kittyKeypadKeys.size()))
    return pressOf(kittyKeypadKeys[static_cast<std::size_t>(key)], mods);
  return std::nullopt;
}

KeyPress kittyPress(KittyKey k, Modifiers mods) {
  if (const auto key = controlKeys[k.code])
    return pressOf(*key, mods);
  if (k.code >= 57344 && k.code <= 63743) {
    if (auto key = kittyPrivateKey(k.code, mods))
      return *key;
    return KeyPress{};  // Shift, Ctrl, Alt, a lock key or another key of no PC code
  }
  if (k.code < 32 || k.code > 0x10ffff)
    return KeyPress{};
  char32_t c = static_cast<char32_t>(k.code);
  if (!mods.ctrl && !mods.alt && k.text >= 32) {
    c = static_cast<char32_t>(k.text);
  } else if (mods.shift && !mods.ctrl && !mods.alt && k.alternate > 0) {
    c = static_cast<char32_t>(k.alternate);
  } else if ((mods.shift != mods.capsLock) && c >= 'a' && c <= 'z' && !mods.ctrl) {
    c = c - 'a' + 'A';
  }
  return characterPress(c, mods);
}

// The answer to DECRQSS for the rendition, "1$r" and the parameters with 'm', after the
// background was set to 1, 2, 3 in 24-bit colour: a terminal that keeps such colours reports
// them back, with ';' or ':' between, and with or without an empty colour space.
bool reportsDirectColour(std::string_view body) {
  constexpr std::string_view valid = "1$r";
  if (body.substr(0, valid.size()) != valid || body.empty() || body.back() != 'm')
    return false;
  std::vector<std::string_view> parameters;
  std::size_t start = valid.size();
  for (std::size_t i = start; i < body.size(); ++i) {
    if (body[i] == ';' || body[i] == ':' || body[i] == 'm') {
      parameters.push_back(body.substr(start, i - start));
      start = i + 1;
    }
  }
  using namespace std::string_view_literals;
  for (std::size_t i = 0; i + 4 < parameters.size(); ++i) {
    if (parameters[i] != "48"sv || parameters[i + 1] != "2"sv)
      continue;
    const std::size_t red = parameters[i + 2].empty() && i + 5 < parameters.size() ? i + 3 : i + 2;
    if (parameters[red] == "1"sv && parameters[red + 1] == "2"sv && parameters[red + 2] == "3"sv)
      return true;
  }
  return false;
}

bool isTildeFinal(char32_t final) {
  return final == '~' || final == '$' || final == '^' || final == '@';
}

// What units mean: each gives nothing, or one press or reply, straight into the output.
class UnitReader {
 public:
  UnitReader(KeyDialect dialect, std::vector<DecodedInput>& out) : dialect_(dialect), out_(out) {}

  void read(const Unit& unit) {
    switch (unit.kind) {
      case Unit::Kind::dropped:
        return;
      case Unit::Kind::keyByte:
        return press(controlPress(static_cast<std::uint8_t>(unit.value), unit.alt));
      case Unit::Kind::character:
        return press(characterPress(unit.value, {false, unit.alt, false}));
      case Unit::Kind::csi:
        return csi(parseCsi(unit.body), unit.alt);
      case Unit::Kind::ss3:
        return ss3(unit);
      case Unit::Kind::dcs:
        if (reportsDirectColour(unit.body))
          reply(TerminalReply::Kind::directColour, 1);
        return;
      case Unit::Kind::linuxFunction:  // F1 to F5
        if (unit.value >= 'A' && unit.value <= 'E')
          press(pressOf(functionKey(static_cast<int>(unit.value - 'A') + 1), {false, unit.alt}));
        return;
    }
  }

 private:
  void press(KeyPress press) { out_.emplace_back(press); }
  void reply(TerminalReply::Kind kind, int value) { out_.emplace_back(TerminalReply{kind, value}); }

  void csi(const Sequence& s, bool alt) {
    if (s.prefix != 0)
      return terminalReply(s);
    if (s.released())
      return;
    Modifiers mods = modifiersOf(s.param(1, 1));
    mods.alt = mods.alt || alt;
    if (s.final == 'u')
      return kitty(s, alt);
    if (isTildeFinal(s.final))
      return tilde(s, alt, mods);
    if (s.final == 'Z')
      return press(pressOf(PcKey::tab, {true, mods.alt, mods.ctrl}));
    if (const auto arrow = rxvtArrowKeys[s.final])
      return press(pressOf(*arrow, {true, mods.alt, false}));
    if (const auto key = letterKeys[s.final])
      return press(pressOf(*key, mods));
    press(KeyPress{});  // a key the PC keyboard does not have
  }

  void terminalReply(const Sequence& s) {
    using Kind = TerminalReply::Kind;
    if (s.prefix != '?')
      return;  // secondary attributes and the like: ignored
    if (s.final == 'u')
      return reply(Kind::keyboardProtocolFlags, s.param(0, 0));
    if (s.final == 'c')
      return reply(Kind::deviceAttributes, s.param(0, 0));
    if (s.final == 'y' && s.intermediate == '$' && s.param(0) == 2026)
      return reply(Kind::synchronizedOutput, s.param(1, 0));
  }

  void kitty(const Sequence& s, bool alt) {
    if (alt && s.paramCount < 2)
      return;
    press(kittyPress({s.param(0, 0), s.sub(0, 1), s.sub(2, 0)}, modifiersOf(s.param(1, 1))));
  }

  // The tilde forms: ESC [ number ; modifier ~, or rxvt's with Shift and Ctrl in the final.
  void tilde(const Sequence& s, bool alt, Modifiers mods) {
    if (s.final != '~') {
      mods.shift = s.final == '$' || s.final == '@';
      mods.ctrl = s.final == '^' || s.final == '@';
    }
    const int number = s.param(0, 0);
    if (number == 200 || number == 201)
      return;            // paste brackets
    if (number == 27) {  // xterm's modifyOtherKeys form: modifiers, then the key's code
      const int parameter = s.param(1, 1);
      const bool altInParameter = modifiersOf(parameter).alt;
      const int withAlt = parameter + (alt && !altInParameter ? 2 : 0);
      return press(kittyPress({s.param(2, 0)}, modifiersOf(withAlt)));
    }
    if (const auto key = tildeKeys[number])
      return press(pressOf(*key, mods));
    if (const auto key = shiftedFunctionKeys[number]) {
      mods.shift = true;
      return press(pressOf(dialect_ == KeyDialect::rxvt ? keyAfter(*key, 2) : *key, mods));
    }
    press(KeyPress{});
  }

  void ss3(const Unit& unit) {
    Modifiers mods = modifiersOf(unit.modifier);
    mods.alt = mods.alt || unit.alt;
    const char32_t final = unit.value;
    if (const auto arrow = rxvtArrowKeys[final])
      return press(pressOf(*arrow, {false, mods.alt, true}));
    if (final == 'M')
      return press(pressOf(PcKey::keypadEnter, mods));
    if (final >= 'j' && final <= 'y')
      return press(characterPress(static_cast<char32_t>(ss3KeypadCharacters[final - 'j']), mods));
    if (final == 'X')
      return press(characterPress('=', mods));
    if (const auto key = letterKeys[final])
      return press(pressOf(*key, mods));
    press(KeyPress{});
  }

  KeyDialect dialect_;
  std::vector<DecodedInput>& out_;
};

}  // namespace

KeyDecoder::KeyDecoder(KeyDialect dialect, InputEncoding encoding)
    : dialect_(dialect), encoding_(encoding) {}

std::optional<KeyPress> KeyDecoder::onlyPressOf(std::string_view bytes) const {
  std::vector<DecodedInput> out;
  if (decodeOne(bytes, out, false) != bytes.size() || out.size() != 1)
    return std::nullopt;
  if (const auto* press = std::get_if<KeyPress>(&out.front()))
    return *press;
  return std::nullopt;
}

[[gnu::hot]] std::optional<std::size_t> KeyDecoder::commonReadSlot(
    std::span<const std::uint8_t> bytes) {
  if (bytes.size() == 1)
    return bytes[0] < singleBytes && bytes[0] != escape ? std::optional<std::size_t>(bytes[0])
                                                        : std::nullopt;
  if (bytes.size() == 4 && bytes[0] == escape && bytes[1] == '[' && bytes[2] >= '0' &&
      bytes[2] <= '9' && bytes[3] == '~')
    return singleBytes + 2 * letters + (bytes[2] - '0');
  if (bytes.size() != 3 || bytes[0] != escape || bytes[2] < 'A' || bytes[2] > 'Z')
    return std::nullopt;
  const std::size_t letter = bytes[2] - 'A';
  if (bytes[1] == '[')
    return singleBytes + letter;
  if (bytes[1] == 'O')
    return singleBytes + letters + letter;
  return std::nullopt;
}

[[gnu::hot]] std::optional<KeyPress> KeyDecoder::keyAlone(std::span<const std::uint8_t> bytes) {
  const std::optional<std::size_t> slot = commonReadSlot(bytes);
  if (!slot)
    return std::nullopt;
  CommonRead& read = commonReads_[*slot];
  if (!read.known) [[unlikely]] {
    read.press = onlyPressOf({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    read.known = true;
  }
  return read.press;
}

std::vector<DecodedInput> KeyDecoder::feed(std::span<const std::uint8_t> bytes) {
  std::vector<DecodedInput> out;
  feed(bytes, out);
  return out;
}

[[gnu::hot]] void KeyDecoder::feed(std::span<const std::uint8_t> bytes,
                                   std::vector<DecodedInput>& out) {
  if (held_.empty()) {
    if (const auto press = keyAlone(bytes)) {
      out.emplace_back(*press);
      return;
    }
  }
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

[[gnu::noinline]] void KeyDecoder::decodeHeld(std::vector<DecodedInput>& out) {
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
  Framer framer(text, encoding_);
  std::size_t length = framer.frame();
  if (length == 0) {
    if (!atTimeout)
      return 0;
    length = text.size();  // read as it stands; the rest of it is dropped
  }
  UnitReader(dialect_, out).read(framer.unit());
  return length;
}

}  // namespace zorabel
