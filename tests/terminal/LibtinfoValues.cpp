// The reference the reader is tested against: ncurses' own library. Kept apart, as <term.h>
// defines a macro for every capability's long name: it comes after every other header.
#include "tests/terminal/TerminfoTesting.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <type_traits>

#include <term.h>

namespace zorabel::testing {

namespace {

bool hasString(const char* name) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0';
}

bool hasFlag(const char* name) {
  return tigetflag(name) > 0;
}

void apply(const EnvironmentChanges& environment) {
  for (const auto& [name, value] : environment) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
}

// What a child sends back through its pipe.
struct Answer {
  bool found = false;
  TerminfoValues values;
};
static_assert(std::is_trivially_copyable_v<Answer>);

}  // namespace

std::optional<TerminfoValues> libtinfoValues(const std::string& term) {
  int error = 0;
  if (setupterm(term.c_str(), -1, &error) != 0) {
    // A hardcopy terminal's entry is refused after it was made the current one.
    if (cur_term != nullptr)
      del_curterm(cur_term);
    return std::nullopt;
  }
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

std::optional<TerminfoValues> libtinfoValuesAfresh(const std::string& term,
                                                   const EnvironmentChanges& environment) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0)
    std::abort();
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    apply(environment);
    Answer answer;
    if (const auto values = libtinfoValues(term))
      answer = {true, *values};
    const bool sent = write(pipeEnds[1], &answer, sizeof answer) == sizeof answer;
    _exit(sent ? 0 : 1);
  }
  close(pipeEnds[1]);
  Answer answer;
  const bool received = read(pipeEnds[0], &answer, sizeof answer) == sizeof answer;
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    std::abort();
  return answer.found ? std::optional(answer.values) : std::nullopt;
}

}  // namespace zorabel::testing
