#include "hosts/terminal/Terminfo.h"

#include <term.h>

#include <cstdlib>

namespace zorabel {

namespace {

bool hasString(const char* name) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0';
}

bool hasFlag(const char* name) {
  return tigetflag(name) > 0;
}

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

TerminalEnvironment readTerminalEnvironment() {
  return {environmentValue("TERM"),
          environmentValue("COLORTERM"),
          environmentValue("LC_ALL"),
          environmentValue("LC_CTYPE"),
          environmentValue("LANG"),
          environmentValue("SSH_CONNECTION"),
          environmentValue("TMUX"),
          environmentValue("STY"),
          environmentValue("ZORABEL_PLAIN_TERMINAL")};
}

std::optional<TerminfoValues> readTerminfo(const std::string& term, int terminalFd) {
  int error = 0;
  if (setupterm(term.c_str(), terminalFd, &error) != 0)
    return std::nullopt;
  TerminfoValues values;
  values.colours = tigetnum("colors");
  values.backColourErase = hasFlag("bce");
  values.autoMargins = hasFlag("am");
  values.eatNewlineGlitch = hasFlag("xenl");
  values.directColour = hasFlag("RGB") || tigetnum("RGB") > 0 || hasString("RGB") || hasFlag("Tc");
  values.synchronizedOutput = hasString("Sync");
  values.changeScrollRegion = hasString("csr");
  values.scrollUp = hasString("indn");
  values.scrollDown = hasString("rin");
  values.repeatCharacter = hasString("rep");
  values.eraseCharacters = hasString("ech");
  values.columnAddress = hasString("hpa");
  values.rowAddress = hasString("vpa");
  del_curterm(cur_term);
  return values;
}

}  // namespace zorabel
