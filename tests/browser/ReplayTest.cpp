// zorabel-replay as other tools call it: arguments in, JSON lines out.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "tests/support/BrowserRun.h"

namespace zorabel {
namespace {

struct Result {
  int status;
  std::string out;
};

Result replay(const TempDirectory& dir, const std::string& args) {
  const std::string command =
      "cd '" + dir.path().string() + "' && '" ZORABEL_REPLAY "' " + args + " 2>&1";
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
  for (const std::string args : {"upp", "--time 25:00:00.00", "--gap -1", "ctrl+", "wait:x"}) {
    const Result result = replay(dir, args);
    EXPECT_EQ(result.status, 2) << args;
    EXPECT_NE(result.out.find("zorabel-replay:"), std::string::npos) << args;
  }
}

}  // namespace
}  // namespace zorabel
