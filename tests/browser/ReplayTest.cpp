// zorabel-replay as other tools call it: arguments in, JSON lines out.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "harness/BrowserRun.h"

namespace zorabel {
namespace {

struct Result {
  int status;
  std::string out;
};

// Standard error joins the output; `redirect` then sends standard output elsewhere.
Result replay(const TempDirectory& dir, const std::string& args, const std::string& redirect = "") {
  const std::string command =
      "cd '" + dir.path().string() + "' && '" ZORABEL_REPLAY "' " + args + " 2>&1 " + redirect;
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  std::array<char, 4096> buffer{};
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
    out.append(buffer.data(), n);
  }
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    result.push_back(text.substr(start, end - start));
  }
  return result;
}

TEST(Replay, NoKeysPrintsTheStartUpScreenThenStops) {
  TempDirectory dir;
  const Result result = replay(dir, "--time 08:30:00.00");
  ASSERT_EQ(result.status, 0) << result.out;
  const auto events = lines(result.out);
  ASSERT_EQ(events.size(), 2u) << result.out;
  EXPECT_EQ(events[0].rfind(R"({"event":"screen","at":"key","time":30600,"cursor":[23,1],)"
                            R"("viewport":[3,24],"flags":0,"text":["           ZORABEL  )",
                            0),
            0u)
      << events[0].substr(0, 200);
  EXPECT_NE(events[0].find(R"("chars":["20202020202020202020205a4f524142454c20)"),
            std::string::npos);
  EXPECT_NE(events[0].find(R"("attrs":["1717171717171717171717171717171717171010)"),
            std::string::npos);
  EXPECT_EQ(events[1].rfind(R"({"event":"stopped","time":30600,)", 0), 0u) << events[1];
}

TEST(Replay, TonesAndTheEndAreEvents) {
  TempDirectory dir;
  const Result result = replay(dir, "--gap 0.5 --flags 32 x esc");
  ASSERT_EQ(result.status, 0) << result.out;
  const auto events = lines(result.out);
  ASSERT_EQ(events.size(), 4u) << result.out;
  EXPECT_EQ(events[1], R"({"event":"tone","time":43200.5,"hz":500,"ticks":4,)"
                       R"("seconds":0.2265672797611764})");
  EXPECT_EQ(events[3].rfind(R"({"event":"exit","status":0,"time":43210.5,"cursor":[25,1],)"
                            R"("viewport":[1,25],"flags":0,)",
                            0),
            0u)
      << events[3].substr(0, 120);
}

TEST(Replay, BadArgumentsAreUsageErrors) {
  TempDirectory dir;
  for (const std::string args :
       {"upp", "--time 25:00:00.00", "--gap -1", "ctrl+", "wait:x", "--gap 1e10 down esc esc",
        "--time -1:00:00.00", "--time 12:00:00.-1", "--bogus", "--gap"}) {
    const Result result = replay(dir, args);
    EXPECT_EQ(result.status, 2) << args;
    EXPECT_EQ(result.out.rfind("zorabel-replay: ", 0), 0u) << args;
    EXPECT_NE(result.out.find("\nusage: zorabel-replay [--time HH:MM:SS.CC]"), std::string::npos)
        << args;
    EXPECT_EQ(result.out.find("{"), std::string::npos) << args << ": nothing ran";
  }
}

// The contents file is read before anything else: a bad one ends the replay with one message,
// and the book that would otherwise be created is not.
TEST(Replay, TakesTheContentsFileBesideTheBookOrRefusesIt) {
  TempDirectory dir;
  testing::writeFile((dir.path() / "TOMARIND.toc").string(), "\"Only one\"\n214\n\"Two\"\n");
  const Result bad = replay(dir, "down");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out,
            "zorabel-replay: TOMARIND.toc: line 3: the title has no line number after it\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "tomarind.rnd"));

  testing::writeFile((dir.path() / "TOMARIND.toc").string(),
                     "\"Only one\"\n214\n\"Two\"\n\n  215\n");
  const Result good = replay(dir, "down");
  ASSERT_EQ(good.status, 0) << good.out;
  const auto events = lines(good.out);
  ASSERT_EQ(events.size(), 3u);
  for (const auto& event : {events[0], events[1]}) {
    EXPECT_NE(event.find(R"("Only one )"), std::string::npos);
    EXPECT_NE(event.find(R"("Two )"), std::string::npos);
  }
}

TEST(Replay, HelpAndVersionGoToStandardOutput) {
  TempDirectory dir;
  const Result help = replay(dir, "--help 2>/dev/null");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: zorabel-replay [--time HH:MM:SS.CC] [--flags N] [--gap S] "
                           "KEY...\n",
                           0),
            0u)
      << help.out;
  const Result version = replay(dir, "down --version 2>/dev/null");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "zorabel-replay " ZORABEL_VERSION "\n");
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Replay, OutputThatCannotBeWrittenFailsAndLeavesTheBookAlone) {
  TempDirectory dir;
  writeTestBook(dir.path(), 300);
  const std::string book = fileText(dir.path() / "tomarind.rnd");
  for (const std::string args : {"down esc esc", "enter pgdn", "--help", "--version"}) {
    for (const std::string redirect : {">/dev/full", ">&-"}) {
      const Result result = replay(dir, args, redirect);
      EXPECT_EQ(result.status, 1) << args << " " << redirect;
      EXPECT_EQ(result.out.rfind("zorabel-replay: cannot write to standard output: ", 0), 0u)
          << args << " " << redirect << ": " << result.out;
    }
  }
  EXPECT_EQ(fileText(dir.path() / "tomarind.rnd"), book);
}

// One event line cut down to what the replay's timing fixes: its kind, the wait it marks,
// its time, and a tone's pitch.
std::string eventSummary(const std::string& line) {
  const auto field = [&](std::string_view name) {
    std::string key = "\"";
    key.append(name).append("\":");
    const std::size_t at = line.find(key);
    if (at == std::string::npos)
      return std::string();
    const std::size_t start = at + key.size();
    const std::size_t end = line.find_first_of(",}", start);
    std::string value = line.substr(start, end - start);
    std::erase(value, '"');
    return value;
  };
  std::string summary = field("event");
  for (const std::string_view name : {"at", "time", "hz"}) {
    if (const std::string value = field(name); !value.empty())
      summary.append(" ").append(value);
  }
  return summary;
}

TEST(Replay, KeysComeOnlyInWaitsAKeyEndsAndEventsInTimeOrder) {
  enum class Book { missing, unopenable };
  struct Case {
    std::string args;
    std::vector<std::string> events;
    Book book = Book::missing;
  };
  const Case cases[] = {
      // Each x is read: three tones, each queued behind the one before and written when it
      // starts, after the screen at which the program waited meanwhile.
      {"x x x",
       {"screen key 43200", "tone 43200.1 500", "screen key 43200.1", "screen key 43200.32",
        "tone 43200.32 500", "screen key 43200.55", "tone 43200.55 500", "stopped 43200.55"}},
      // The read after Ctrl+Break finds no key (the unknown-key tone); the Enter typed ahead
      // after it is discarded, so no section opens.
      {"ctrl+break ahead:enter",
       {"screen key 43200", "tone 43200.1 500", "screen key 43200.1", "stopped 43200.1"}},
      // Names in any case: F1 is unknown to the menu, Enter opens a page, PgDn turns it
      // (no tone), Esc goes back to the menu (no closing notice).
      {"F1 Enter PgDn Esc",
       {"screen key 43200", "tone 43200.1 500", "screen key 43200.1", "screen key 43200.2",
        "screen key 43200.3", "screen key 43200.4", "stopped 43200.4"}},
      // The page view's tones, the second queued behind the first.
      {"--gap 0.05 enter x x",
       {"screen key 43200", "screen key 43200.05", "tone 43200.1 400", "screen key 43200.1",
        "screen key 43200.32", "tone 43200.32 400", "stopped 43200.32"}},
      // wait: adds its time before the next key.
      {"wait:1 x",
       {"screen key 43200", "tone 43201.1 500", "screen key 43201.1", "stopped 43201.1"}},
      // No key is pressed during the closing notice's count: the x is never read.
      {"esc x", {"screen key 43200", "exit 43209.6"}},
      // The error trap's pause is a wait a key ends.
      {"x", {"tone 43200 500", "screen pause 43200", "exit 43200.1"}, Book::unopenable},
      {"", {"tone 43200 500", "screen pause 43200", "exit 43204"}, Book::unopenable},
  };
  for (const Case& c : cases) {
    TempDirectory dir;
    if (c.book == Book::unopenable)
      std::filesystem::create_directory(dir.path() / "tomarind.rnd");
    const Result result = replay(dir, c.args);
    EXPECT_EQ(result.status, 0) << c.args;
    std::vector<std::string> events;
    for (const std::string& line : lines(result.out))
      events.push_back(eventSummary(line));
    EXPECT_EQ(events, c.events) << c.args;
  }
}

// As on a PC, each press of Insert flips bit 7 of the keyboard-status byte (Alt+Insert does
// not), as Caps Lock and Num Lock flip theirs; the byte is seen at each wait for a key.
TEST(Replay, InsertAndTheLockKeysToggleTheirBitAtEachPress) {
  struct Case {
    std::uint8_t flags;
    std::vector<std::string> keys;
    std::vector<int> seen;
  };
  const Case cases[] = {
      {128, {"ins", "ins"}, {128, 0, 128}},
      {0, {"shift+ins", "ctrl+ins", "alt+ins", "INS"}, {0, 128, 0, 0, 128}},
      {0, {"capslock", "numlock", "capslock"}, {0, 64, 96, 32}},
      {0, {"x", "ahead:ins", "wait:1"}, {0, 128}},
      {16, {"del", "ins", "alt+f1"}, {16, 16, 144, 144}},
  };
  for (const Case& c : cases) {
    TempDirectory dir;
    ScriptOptions options;
    options.flags = c.flags;
    const BrowserRun run = runBrowserScript(dir.path(), c.keys, options);
    std::vector<int> seen;
    for (const ScriptEvent& event : run.events) {
      if (event.kind == ScriptEvent::Kind::keyWait)
        seen.push_back(event.flags);
    }
    EXPECT_EQ(seen, c.seen) << ::testing::PrintToString(c.keys);
  }
}

}  // namespace
}  // namespace zorabel
