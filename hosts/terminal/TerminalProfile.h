// TerminalProfile: what this terminal can do, decided from its name, terminfo and the locale.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "hosts/terminal/KeyDecoder.h"
#include "hosts/terminal/ScreenWriter.h"

namespace zorabel {

// The environment variables the decision reads (empty when unset).
struct TerminalEnvironment {
  std::string term;
  std::string colorTerm;
  std::string lcAll;
  std::string lcCtype;
  std::string lang;
  std::string sshConnection;
  std::string tmux;           // TMUX: inside tmux, which draws the screen
  std::string screenSession;  // STY: inside GNU screen, which draws the screen
  std::string plain;          // ZORABEL_PLAIN_TERMINAL: no optional capability at all
};

// What terminfo says of the terminal.
struct TerminfoValues {
  int colours = -1;
  bool backColourErase = false;
  bool autoMargins = false;
  bool eatNewlineGlitch = false;
  bool directColour = false;        // the RGB (or Tc) extension
  bool synchronizedOutput = false;  // the Sync extension
  bool changeScrollRegion = false;
  bool scrollUp = false;    // indn
  bool scrollDown = false;  // rin
  bool repeatCharacter = false;
  bool eraseCharacters = false;  // ech
  bool columnAddress = false;
  bool rowAddress = false;
};

struct TerminalProfile {
  TerminalFeatures features;
  KeyDialect dialect = KeyDialect::xterm;
  InputEncoding encoding = InputEncoding::utf8;
  std::chrono::milliseconds escapeTimeout{25};
  // Without the deferred wrap, autowrap is switched off so that column 80 never scrolls.
  bool autowrapOff = false;
  // Whether the terminal is asked what it offers (the kitty keyboard, synchronized output).
  bool askTerminal = true;
  // Whether xterm's Alt is switched to send Escape before the key while the reader runs (by
  // default it sets the eighth bit, which in UTF-8 types a letter with an accent); other
  // terminals ignore the request.
  bool altSendsEscape = true;
  // Whether the terminal is asked if it keeps 24-bit colours: xterm's own entry claims 8
  // colours and xterm clears COLORTERM, yet it shows 24-bit colours exactly.
  bool askDirectColour = false;
};

// Why the program cannot run here, before it touches anything; nothing when it can.
std::optional<std::string> refusalFor(const TerminalEnvironment& environment);

bool localeIsUtf8(const TerminalEnvironment& environment);

// `terminfo` is nothing when the terminal's entry could not be found: plain ANSI is assumed.
TerminalProfile decideProfile(const TerminalEnvironment& environment,
                              const std::optional<TerminfoValues>& terminfo);

}  // namespace zorabel
