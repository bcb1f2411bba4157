// What the profile takes from TERM's entry, and what the terminal that really draws allows.
#include "hosts/terminal/TerminalProfile.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zorabel {
namespace {

// An entry that claims every capability the writer can use.
TerminfoValues everything() {
  // directColour is left at its default, so a direct result in the cases below has to come from
  // COLORTERM. With all these set, a capability missing from a decided profile was taken away by
  // decideProfile, not absent from the entry.
  TerminfoValues values;
  values.colours = 256;
  values.backColourErase = true;
  values.autoMargins = true;
  values.eatNewlineGlitch = true;
  values.synchronizedOutput = true;
  values.changeScrollRegion = true;
  values.scrollUp = true;
  values.scrollDown = true;
  values.repeatCharacter = true;
  values.eraseCharacters = true;
  values.columnAddress = true;
  values.rowAddress = true;
  return values;
}

// The capabilities a multiplexer or the plain switch may take away.
struct Used {
  // The cases fill this struct by position, and eight of its nine members are bools: two of them
  // swapped here would still compile and quietly change what each case expects.
  bool backColourErase;
  bool repeatCharacter;
  bool eraseCharacters;
  bool scrollRegion;
  bool addresses;  // row and column addresses
  bool synchronizedOutput;
  bool askTerminal;
  bool altSendsEscape;
  ColourMode colours;
  friend bool operator==(const Used&, const Used&) = default;
};

// Lets a failed EXPECT_EQ name each value. A member added to Used is compared without further
// work, but it shows in the message only when it is added here too.
std::ostream& operator<<(std::ostream& out, const Used& used) {
  return out << "bce " << used.backColourErase << ", rep " << used.repeatCharacter << ", ech "
             << used.eraseCharacters << ", scroll region " << used.scrollRegion << ", addresses "
             << used.addresses << ", sync " << used.synchronizedOutput << ", asks "
             << used.askTerminal << ", alt as escape " << used.altSendsEscape << ", colours "
             << static_cast<int>(used.colours);
}

Used usedBy(const TerminalProfile& profile) {
  const TerminalFeatures& f = profile.features;
  // Scrolling and addressing are read as pairs: true needs both halves, while false is already
  // reached when one of them is missing.
  return {f.backColourErase,
          f.repeatCharacter,
          f.eraseCharacters,
          f.scrollRegion && f.scrollUpDown,
          f.columnAddress && f.rowAddress,
          f.synchronizedOutput,
          profile.askTerminal,
          profile.altSendsEscape,
          f.colours};
}

struct Case {
  const char* what;
  TerminalEnvironment environment;
  Used expected;
};

// GoogleTest prints the parameter of a failing case through this, so the report carries the
// description instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.what;
}

// All arguments are strings told apart by position alone. A case for the plain switch must
// therefore pass colorTerm explicitly before its "1".
TerminalEnvironment environmentOf(std::string term, std::string tmux, std::string sty,
                                  std::string colorTerm = "", std::string plain = "") {
  TerminalEnvironment environment;
  environment.term = std::move(term);
  environment.tmux = std::move(tmux);
  environment.screenSession = std::move(sty);
  environment.colorTerm = std::move(colorTerm);
  environment.plain = std::move(plain);
  // The same UTF-8 locale for each case, so that it cannot account for a difference between two
  // results.
  environment.lang = "C.UTF-8";
  return environment;
}

// In the form tmux gives TMUX: socket path, server process id, session number. The next one has
// the form of screen's STY: process id, terminal, host.
constexpr const char* tmuxSocket = "/tmp/tmux-1000/default,123,0";
constexpr const char* screenSession = "123.pts-0.host";
constexpr auto sixteen = ColourMode::sixteen;
constexpr auto direct = ColourMode::direct;

class ProfileUnder : public ::testing::TestWithParam<Case> {};

TEST_P(ProfileUnder, UsesOnlyWhatTheDrawingTerminalHas) {
  const Case& c = GetParam();
  // The entry is the same for each case, so only the environment can make two results differ.
  EXPECT_EQ(usedBy(decideProfile(c.environment, everything())), c.expected);
}

// The braces follow the order of Used. Under xterm's TERM inside tmux the first three turn false,
// which are bce, rep and ech, and the rest stays. COLORTERM=truecolor gives direct colour inside
// tmux but still sixteen inside screen, and an entry claiming 256 colours gives sixteen as well.
INSTANTIATE_TEST_SUITE_P(
    Terminals, ProfileUnder,
    ::testing::Values(Case{"xterm alone",
                           environmentOf("xterm-256color", "", ""),
                           {true, true, true, true, true, true, true, true, sixteen}},
                      Case{"xterm's TERM inside tmux",
                           environmentOf("xterm-256color", tmuxSocket, ""),
                           {false, false, false, true, true, true, true, true, sixteen}},
                      Case{"tmux's own TERM: its entry decides",
                           environmentOf("tmux-256color", tmuxSocket, ""),
                           {true, true, true, true, true, true, true, true, sixteen}},
                      Case{"screen's TERM inside tmux: the entry decides",
                           environmentOf("screen-256color", tmuxSocket, ""),
                           {true, true, true, true, true, true, true, true, sixteen}},
                      Case{"xterm's TERM inside screen, direct colour claimed",
                           environmentOf("xterm", "", screenSession, "truecolor"),
                           {false, false, false, true, true, true, true, true, sixteen}},
                      Case{"direct colour inside tmux",
                           environmentOf("xterm", tmuxSocket, "", "truecolor"),
                           {false, false, false, true, true, true, true, true, direct}},
                      Case{"nothing optional",
                           environmentOf("xterm-256color", "", "", "", "1"),
                           {false, false, false, false, false, false, false, false, sixteen}}));

// xterm's own entry claims 8 colours and xterm clears COLORTERM: the terminal is asked, where
// the question cannot show as text and the answer would be the drawing terminal's own.
TEST(DirectColourQuestion, IsAskedOnlyOfXtermNamedTerminalsThatDoNotSayTheyHaveIt) {
  // Only the colour count is lowered; with all else still claimed, no other missing capability can
  // explain a question that is not asked.
  TerminfoValues eightColours = everything();
  eightColours.colours = 8;
  struct Question {
    const char* what;
    TerminalEnvironment environment;
    bool asked;
  };
  // Each false case departs from the two true ones in one respect: COLORTERM, the terminal's name,
  // a multiplexer or the plain switch. The rxvt name ends in 256color like the second case, so
  // that ending alone must not lead to a question.
  const Question questions[] = {
      {"xterm's own TERM", environmentOf("xterm", "", ""), true},
      {"xterm-256color", environmentOf("xterm-256color", "", ""), true},
      {"COLORTERM says so", environmentOf("xterm-256color", "", "", "truecolor"), false},
      {"rxvt", environmentOf("rxvt-unicode-256color", "", ""), false},
      {"the Linux console", environmentOf("linux", "", ""), false},
      {"inside tmux", environmentOf("xterm", tmuxSocket, ""), false},
      {"inside screen", environmentOf("xterm", "", screenSession), false},
      {"nothing optional", environmentOf("xterm", "", "", "", "1"), false},
  };
  for (const Question& q : questions)
    EXPECT_EQ(decideProfile(q.environment, eightColours).askDirectColour, q.asked) << q.what;
  // This TERM starts with xterm too, and COLORTERM stays empty, so directColour in the entry is
  // what has to prevent the question.
  TerminfoValues rgb = eightColours;
  rgb.directColour = true;
  EXPECT_FALSE(decideProfile(environmentOf("xterm-direct", "", ""), rgb).askDirectColour)
      << "the entry says so";
}

}  // namespace
}  // namespace zorabel
