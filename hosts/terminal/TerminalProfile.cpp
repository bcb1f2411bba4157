#include "hosts/terminal/TerminalProfile.h"

#include <algorithm>
#include <cctype>

namespace zorabel {

namespace {

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

ColourMode colourModeOf(const TerminalEnvironment& environment, const TerminfoValues& terminfo) {
  const std::string colorTerm = lowered(environment.colorTerm);
  if (colorTerm == "truecolor" || colorTerm == "24bit" || terminfo.directColour) {
    return ColourMode::direct;
  }
  if (terminfo.colours >= 16)
    return ColourMode::sixteen;
  if (terminfo.colours >= 8)
    return ColourMode::eight;
  return ColourMode::none;
}

// A terminal with no terminfo entry: what nearly every terminal in use understands.
TerminfoValues plainAnsi() {
  TerminfoValues values;
  values.colours = 8;
  values.autoMargins = true;
  values.eatNewlineGlitch = true;
  values.changeScrollRegion = true;
  return values;
}

// Inside tmux or GNU screen the multiplexer draws the screen, whatever terminal TERM names:
// an entry of another terminal claims what the multiplexer may not do. Its own entries
// (TERM=tmux* or screen*) say what it does.
bool namesAMultiplexer(const std::string& term) {
  return startsWith(term, "tmux") || startsWith(term, "screen");
}

// tmux fills the rows that its scrolling brings in with the default background, not the
// pen's, so it has no back-colour erase, and it repeats only an ASCII character. Its own
// entries claim neither, nor erasing characters.
void limitToTmux(TerminalFeatures& f) {
  f.backColourErase = false;
  f.repeatCharacter = false;
  f.eraseCharacters = false;
}

// GNU screen repeats no character and mixes colours with 24-bit values.
void limitToScreen(TerminalFeatures& f) {
  f.backColourErase = false;
  f.repeatCharacter = false;
  f.eraseCharacters = false;
  if (f.colours == ColourMode::direct)
    f.colours = ColourMode::sixteen;
}

// For a terminal nobody has tried: only cursor moves, colours and plain text.
void limitToPlain(TerminalProfile& profile) {
  TerminalFeatures& f = profile.features;
  f.backColourErase = false;
  f.scrollRegion = false;
  f.scrollUpDown = false;
  f.repeatCharacter = false;
  f.eraseCharacters = false;
  f.columnAddress = false;
  f.rowAddress = false;
  f.synchronizedOutput = false;
  profile.askTerminal = false;
  profile.askDirectColour = false;
  profile.altSendsEscape = false;
}

}  // namespace

std::optional<std::string> refusalFor(const TerminalEnvironment& environment) {
  if (environment.term.empty()) {
    return "TERM is not set, so the terminal is unknown; run zorabel in a terminal window";
  }
  if (environment.term == "dumb") {
    return "this terminal (TERM=dumb) cannot show a full screen; run zorabel in a terminal window";
  }
  return std::nullopt;
}

bool localeIsUtf8(const TerminalEnvironment& environment) {
  // The first of these that is set decides, as for the C library.
  for (const std::string* name : {&environment.lcAll, &environment.lcCtype, &environment.lang}) {
    if (name->empty())
      continue;
    const std::string value = lowered(*name);
    return value.find("utf-8") != std::string::npos || value.find("utf8") != std::string::npos;
  }
  return false;
}

TerminalProfile decideProfile(const TerminalEnvironment& environment,
                              const std::optional<TerminfoValues>& terminfo) {
  const TerminfoValues values = terminfo.value_or(plainAnsi());
  TerminalProfile profile;
  TerminalFeatures& f = profile.features;
  f.colours = colourModeOf(environment, values);
  const bool utf8 = localeIsUtf8(environment);
  f.glyphs = utf8 ? GlyphMode::utf8 : GlyphMode::ascii;
  f.backColourErase = values.backColourErase;
  f.deferredWrap = values.autoMargins && values.eatNewlineGlitch;
  f.scrollRegion = values.changeScrollRegion;
  f.scrollUpDown = values.scrollUp && values.scrollDown;
  f.repeatCharacter = values.repeatCharacter;
  f.eraseCharacters = values.eraseCharacters;
  f.columnAddress = values.columnAddress;
  f.rowAddress = values.rowAddress;
  f.synchronizedOutput = values.synchronizedOutput;
  profile.autowrapOff = !f.deferredWrap;
  if (!namesAMultiplexer(environment.term)) {
    if (!environment.tmux.empty())
      limitToTmux(f);
    if (!environment.screenSession.empty())
      limitToScreen(f);
  }
  // Only terminals that name xterm are asked: they read a device control string as one, where
  // another could show its letters. Inside a multiplexer the answer would be the
  // multiplexer's, which draws the screen.
  profile.askDirectColour = f.colours != ColourMode::direct &&
                            startsWith(environment.term, "xterm") && environment.tmux.empty() &&
                            environment.screenSession.empty();
  if (!environment.plain.empty())
    limitToPlain(profile);
  profile.encoding = utf8 ? InputEncoding::utf8 : InputEncoding::latin1;
  if (startsWith(environment.term, "rxvt"))
    profile.dialect = KeyDialect::rxvt;
  if (startsWith(environment.term, "linux"))
    profile.dialect = KeyDialect::linuxConsole;
  // Over a network the bytes of one key may arrive apart.
  if (!environment.sshConnection.empty())
    profile.escapeTimeout = std::chrono::milliseconds(100);
  return profile;
}

}  // namespace zorabel
