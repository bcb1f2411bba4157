// KeyDecoder: the bytes a terminal sends, turned into PC key presses, one byte at a time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/Host.h"

namespace zorabel {

// The few key sequences on which terminal families disagree (F-keys beyond F12 mostly).
enum class KeyDialect { xterm, rxvt, linuxConsole };

// Bytes above 127 that are not escape sequences: UTF-8, or one byte per character.
enum class InputEncoding { utf8, latin1 };

// An answer to one of the questions the host asks the terminal at start.
struct TerminalReply {
  enum class Kind {
    keyboardProtocolFlags,  // the terminal speaks the kitty keyboard protocol
    deviceAttributes,       // the primary device attributes: every earlier answer is in
    synchronizedOutput,     // mode 2026 is known (value 1 or 2: set or reset)
    directColour,           // a 24-bit background set was reported back as it was set
  };
  Kind kind;
  int value = 0;
  friend bool operator==(const TerminalReply&, const TerminalReply&) = default;
};

using DecodedInput = std::variant<KeyPress, TerminalReply>;

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyDialect dialect = KeyDialect::xterm,
                      InputEncoding encoding = InputEncoding::utf8);

  // Decodes what can be decoded; an unfinished sequence waits for more bytes.
  std::vector<DecodedInput> feed(std::span<const std::uint8_t> bytes);
  std::vector<DecodedInput> feed(const std::string& bytes);
  // The same, appended to `out`: a caller that decodes every key keeps one vector for them.
  void feed(std::span<const std::uint8_t> bytes, std::vector<DecodedInput>& out);

  // True when bytes wait that could still be the start of a longer sequence: the caller
  // calls expire() once no further byte has come for the escape timeout.
  bool pending() const { return !held_.empty(); }
  // Reads what is held as it stands: a lone Escape is the Escape key, Escape with one more
  // byte is Alt with that key, anything longer is dropped.
  std::vector<DecodedInput> expire();
  void expire(std::vector<DecodedInput>& out);

 private:
  // The common reads, one key each, looked up without framing them: a byte other than
  // Escape; Escape with '[' or 'O' and a capital letter (the cursor keys, Home, End, F1 to
  // F4); Escape, '[', a digit and '~' (Insert, Delete, the page keys). Nothing for any other
  // read, or while bytes are held. Each meaning is found by the full decoding the first time
  // it is read, and kept.
  std::optional<KeyPress> keyAlone(std::span<const std::uint8_t> bytes);
  static std::optional<std::size_t> commonReadSlot(std::span<const std::uint8_t> bytes);
  // What `bytes` mean read on their own when they are one key press and nothing else.
  std::optional<KeyPress> onlyPressOf(std::string_view bytes) const;
  void decodeHeld(std::vector<DecodedInput>& out);
  // How many bytes at the start of `text` form one complete unit (0: not complete yet);
  // appends its meaning to `out`.
  std::size_t decodeOne(std::string_view text, std::vector<DecodedInput>& out,
                        bool atTimeout) const;

  KeyDialect dialect_;
  InputEncoding encoding_;
  std::string held_;
  struct CommonRead {
    bool known = false;
    std::optional<KeyPress> press;
  };
  static constexpr std::size_t singleBytes = 128;
  static constexpr std::size_t letters = 26;
  static constexpr std::size_t digits = 10;
  // The single bytes, then CSI and SS3 with each capital letter, then CSI with each digit
  // and a tilde.
  std::array<CommonRead, singleBytes + 2 * letters + digits> commonReads_{};
};

}  // namespace zorabel
