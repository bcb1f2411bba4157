// key-probe: the reader's own key reading, in the terminal it runs in, for the terminal matrix.
//
// key-probe OUT            reads keys as the reader does (its profile, its questions, raw
//                          mode) and appends a line to OUT for each press: "c65" a character
//                          code, "x72" an extended key's code, "none" a press that stores
//                          nothing (Shift alone). "ready" comes first, once the terminal has
//                          had time to answer the questions.
// key-probe --expect NAME  the line zorabel-replay's key name NAME stands for, one a name.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "hosts/script/ScriptKeys.h"
#include "hosts/terminal/Signals.h"
#include "hosts/terminal/TerminalHost.h"
#include "hosts/terminal/TerminalProfile.h"
#include "hosts/terminal/Terminfo.h"

namespace {

// The answers to the start's questions come within a frame or two; this is ample.
constexpr auto settleTime = std::chrono::milliseconds(500);

// A press as the program reads it: the character code, or for an extended key (the cursor
// block's 224 prefix too) the code after NUL. Scan codes of characters are not read.
std::string lineOf(const zorabel::KeyPress& press) {
  if (!press.key)
    return "none";
  const auto [character, scan] = *press.key;
  const bool extended = character == 0 || character == 0xE0;
  std::string line(1, extended ? 'x' : 'c');
  line += std::to_string(extended ? scan : character);
  return line;
}

int expect(int count, char** names) {
  for (int i = 0; i < count; ++i) {
    const auto step = zorabel::parseScriptToken(names[i]);
    if (!step || !step->press) {
      std::cerr << "key-probe: no key is named " << names[i] << "\n";
      return 2;
    }
    std::cout << lineOf(*step->press) << "\n";
  }
  return 0;
}

void readKeys(zorabel::TerminalHost& host, std::ofstream& out) {
  using zorabel::WaitReason;
  host.nextKeyPress(host.now() + settleTime, WaitReason::keyPress);
  out << "ready" << std::endl;
  for (;;) {
    if (const auto press = host.nextKeyPress(std::nullopt, WaitReason::keyPress))
      out << lineOf(*press) << std::endl;
  }
}

int probe(const char* outPath) {
  std::ofstream out(outPath, std::ios::app);
  const zorabel::TerminalEnvironment environment = zorabel::readTerminalEnvironment();
  const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (!out || terminal < 0) {
    std::cerr << "key-probe: cannot open " << outPath << " or the terminal\n";
    return 2;
  }
  const auto profile = zorabel::decideProfile(environment, zorabel::readTerminfo(environment.term));
  zorabel::SignalWatch signals;
  zorabel::TerminalHost host(terminal, profile, signals);
  host.start();
  try {
    readKeys(host, out);
  } catch (const zorabel::HostStop&) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "--expect")
    return expect(argc - 2, argv + 2);
  if (argc != 2) {
    std::cerr << "usage: key-probe OUT | key-probe --expect NAME...\n";
    return 2;
  }
  return probe(argv[1]);
}
