/*
 * Checks how zorabel and zorabel-replay read their command lines, through the parse functions and
 * the shared help and version texts. Most tests run a table of cases in one loop: the input is
 * parsed and the result compared with the row's, with the input streamed into the message so that
 * a failing row can be told. The replay tests go on to single parts, such as times of day and key
 * tokens, and to the limit on a script's total time.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/ReplayOptions.h"
#include "app/ZorabelOptions.h"

namespace zorabel {

// Lets gtest print the enumerator's name in a failure. It stands outside the unnamed namespace, in
// CommandAction's own, where argument-dependent lookup finds it. The value is the index, so names
// must keep the enum's order: usageError is 3.
std::ostream& operator<<(std::ostream& out, CommandAction action) {
  static constexpr const char* names[] = {"run", "showHelp", "showVersion", "usageError"};
  return out << names[static_cast<int>(action)];
}
std::ostream& operator<<(std::ostream& out, HostChoice host) {
  static constexpr const char* names[] = {"automatic", "terminal", "window"};
  return out << names[static_cast<int>(host)];
}

namespace {

// Splits at spaces and drops empty words, so two spaces in a row still separate just two words.
// The views point into line, which must outlive them; an empty argument cannot be made this way.
std::vector<std::string_view> split(std::string_view line) {
  std::vector<std::string_view> words;
  for (std::size_t start = 0; start < line.size();) {
    // With no further space find gives npos, which min turns into the end of the line.
    const std::size_t end = std::min(line.find(' ', start), line.size());
    if (end > start)
      words.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

TEST(ZorabelCommand, OptionsDirectoryAndWhatIsWrong) {
  using enum CommandAction;
  using enum HostChoice;
  struct Case {
    std::vector<std::string_view> arguments;
    CommandAction action;
    HostChoice host = automatic;
    std::string directory = "";
    std::string problem = "";
  };
  // Several rows fix the order of reading: "--version" before "--bogus" answers with the version,
  // but "--bogus" before "--help" is the error. After "--", "--help" is a directory name, and so
  // is a lone "-".
  const Case cases[] = {
      {{}, run},
      {{"books"}, run, automatic, "books"},
      {{"--terminal", "books"}, run, terminal, "books"},
      {{"books", "--window"}, run, window, "books"},
      {{"--window", "--window"}, run, window},
      {{"-"}, run, automatic, "-"},
      {{"--", "--help"}, run, automatic, "--help"},
      {{"--help"}, showHelp},
      {{"-h"}, showHelp},
      {{"books", "--version", "--bogus"}, showVersion},
      {{"--bogus"}, usageError, automatic, "", "unknown option '--bogus'"},
      {{"-x"}, usageError, automatic, "", "unknown option '-x'"},
      {{"--bogus", "--help"}, usageError, automatic, "", "unknown option '--bogus'"},
      {{"a", "b"}, usageError, automatic, "", "one directory at most, not also 'b'"},
      {{"--terminal", "--window"},
       usageError,
       automatic,
       "",
       "--terminal and --window exclude each other"},
      {{""}, usageError, automatic, "", "the directory name is empty"},
  };
  for (const Case& c : cases) {
    const ZorabelCommand command = parseZorabelCommand(c.arguments);
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(command.action, c.action) << shown;
    EXPECT_EQ(command.problem, c.problem) << shown;
    // Host and directory matter only to a run, so they are not compared for help, version or
    // errors.
    if (c.action == run) {
      EXPECT_EQ(command.host, c.host) << shown;
      EXPECT_EQ(command.directory, c.directory) << shown;
    }
  }
}

TEST(ZorabelCommand, HelpStartsWithTheUsageLineAndVersionNamesTheProgram) {
  // rfind with position 0 can match only at the start, so a result of 0 means the text begins with
  // the usage line.
  EXPECT_EQ(
      helpText(zorabelAbout()).rfind("usage: zorabel [--terminal | --window] [DIRECTORY]\n", 0),
      0u);
  EXPECT_EQ(versionText(zorabelAbout()), "zorabel " ZORABEL_VERSION "\n");
  EXPECT_EQ(helpText(replayAbout()).rfind(replayUsage, 0), 0u);
  EXPECT_EQ(versionText(replayAbout()), "zorabel-replay " ZORABEL_VERSION "\n");
}

TEST(ReplayCommand, TimesOfDayOfTwoDigitsEachWithinTheDay) {
  struct Case {
    std::string_view text;
    std::optional<TimeOfDay> time;
  };
  // "-1:00:00.00" and "1:00:00.00 " have the right eleven characters, so a length check alone
  // would pass them; signs must be refused even where a number parser would take them.
  const Case cases[] = {
      {"00:00:00.00", TimeOfDay{0, 0, 0, 0}},
      {"23:59:59.99", TimeOfDay{23, 59, 59, 99}},
      {"08:30:05.07", TimeOfDay{8, 30, 5, 7}},
      {"24:00:00.00", std::nullopt},
      {"12:60:00.00", std::nullopt},
      {"12:00:60.00", std::nullopt},
      {"-1:00:00.00", std::nullopt},
      {"12:00:00.-1", std::nullopt},
      {"12:-0:00.00", std::nullopt},
      {"+1:00:00.00", std::nullopt},
      {"12:00:00", std::nullopt},
      {"12:00:00.000", std::nullopt},
      {"1:00:00.00 ", std::nullopt},
      {"12.00.00.00", std::nullopt},
      {"1a:00:00.00", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto time = parseTimeOfDay(c.text);
    EXPECT_EQ(time.has_value(), c.time.has_value()) << c.text;
    if (time && c.time) {
      EXPECT_EQ(*time, *c.time) << c.text;
    }
  }
}

TEST(ReplayCommand, OptionsAndTheirBounds) {
  struct Case {
    std::string_view line;
    std::string problem;  // empty: accepted
  };
  // The bounds themselves pass and values past them fail: 86400 against 86400.5, 255 against 256.
  // "-0" and "+1" are refused for their sign, although their values are in range. A word starting
  // with a dash is still taken as the option's value, not as another option.
  const Case cases[] = {
      {"--gap 0 x", ""},
      {"--gap 86400 x", ""},
      {"--gap 0.25 --flags 255 --time 23:59:59.99 x", ""},
      {"--gap -1", "bad --gap (want seconds from 0 to 86400): '-1'"},
      {"--gap 86400.5", "bad --gap (want seconds from 0 to 86400): '86400.5'"},
      {"--gap 1e10 down esc esc", "bad --gap (want seconds from 0 to 86400): '1e10'"},
      {"--gap 1e308", "bad --gap (want seconds from 0 to 86400): '1e308'"},
      {"--gap inf", "bad --gap (want seconds from 0 to 86400): 'inf'"},
      {"--gap nan", "bad --gap (want seconds from 0 to 86400): 'nan'"},
      {"--gap 0x10", "bad --gap (want seconds from 0 to 86400): '0x10'"},
      {"--gap", "--gap needs a value"},
      {"--time -1:00:00.00",
       "bad --time (want HH:MM:SS.CC, 00:00:00.00 to 23:59:59.99): '-1:00:00.00'"},
      {"--flags 256", "bad --flags (want 0 to 255): '256'"},
      {"--flags -0", "bad --flags (want 0 to 255): '-0'"},
      {"--flags +1", "bad --flags (want 0 to 255): '+1'"},
      {"--bogus", "unknown option '--bogus'"},
      {"wait:86400", ""},
      {"wait:86401", "bad key token: 'wait:86401'"},
      {"wait:-1", "bad key token: 'wait:-1'"},
      {"upp", "bad key token: 'upp'"},
  };
  for (const Case& c : cases) {
    const ReplayCommand command = parseReplayCommand(split(c.line));
    EXPECT_EQ(command.problem, c.problem) << c.line;
    EXPECT_EQ(command.action, c.problem.empty() ? CommandAction::run : CommandAction::usageError)
        << c.line;
  }
  // The table checks only what is accepted; this checks that the values arrive. 0.25 is exact in
  // binary, so plain equality holds.
  const ReplayCommand command =
      parseReplayCommand(split("--gap 0.25 --flags 32 --time 08:30:00.00 x"));
  EXPECT_EQ(command.options.gapSeconds, 0.25);
  EXPECT_EQ(command.options.flags, 32);
  EXPECT_EQ(command.options.startTime, (TimeOfDay{8, 30, 0, 0}));
  EXPECT_EQ(command.steps.size(), 1u);
}

TEST(ReplayCommand, ScriptTimeIsBoundedSoTheClockCannotOverflow) {
  // Two days of waits is fine; 1e9 seconds and more in all is refused, however it is made.
  struct Case {
    std::string gap;
    std::size_t keys;
    std::string_view key;
    bool accepted;
  };
  // At 86400 seconds apiece, 11574 keys make 999,993,600 seconds, just under the limit, and 11575
  // make 1,000,080,000, over it. The same total is refused whether it comes from gaps or from
  // waits.
  const Case cases[] = {
      {"0.1", 2, "wait:86400", true},    {"86400", 11574, "x", true},
      {"86400", 11575, "x", false},      {"0", 11575, "wait:86400", false},
      {"86400", 20000, "ahead:x", true},  // type-ahead takes no time
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> arguments{"--gap", c.gap};
    arguments.insert(arguments.end(), c.keys, c.key);
    const ReplayCommand command = parseReplayCommand(arguments);
    EXPECT_EQ(command.action == CommandAction::run, c.accepted)
        << c.gap << " " << c.keys << " x " << c.key << ": " << command.problem;
  }
}

TEST(ReplayCommand, KeyNamesInAnyCaseButASingleCharacterAsItStands) {
  struct Case {
    std::string_view token;
    std::string_view same;
  };
  const Case cases[] = {
      {"F1", "f1"},
      {"Enter", "enter"},
      {"PgDn", "pgdn"},
      {"ESC", "esc"},
      {"Ctrl+Break", "ctrl+break"},
      {"ALT+X", "alt+x"},
      {"Shift+Tab", "shift+tab"},
      {"CapsLock", "capslock"},
      {"Ahead:Esc", "ahead:esc"},
      {"WAIT:1.5", "wait:1.5"},
  };
  // Compares field by field, so a field added to ScriptStep goes untested until it is added here.
  const auto same = [](const ScriptStep& a, const ScriptStep& b) {
    return a.press == b.press && a.ahead == b.ahead && a.togglesFlag == b.togglesFlag &&
           a.seconds == b.seconds;
  };
  for (const Case& c : cases) {
    const auto step = parseScriptToken(c.token);
    const auto expected = parseScriptToken(c.same);
    ASSERT_TRUE(step && expected) << c.token;
    EXPECT_TRUE(same(*step, *expected)) << c.token;
  }
  // A single letter is the exception to the rule above: its case is kept, also behind the "ahead:"
  // prefix.
  for (const std::string_view token : {"A", "ahead:A"}) {
    const auto step = parseScriptToken(token);
    ASSERT_TRUE(step && step->press && step->press->key) << token;
    EXPECT_EQ(step->press->key->character, 'A') << token << ": a single letter types itself";
  }
}

}  // namespace
}  // namespace zorabel
