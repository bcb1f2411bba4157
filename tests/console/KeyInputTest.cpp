/*
 * Checks how buffered key presses become key strings and how waits and pauses end. The scripted
 * host supplies both keys and clock, so elapsed time can be compared exactly. Polling takes a key
 * without letting time pass, whereas waiting and pausing move the clock on and leave the key that
 * ended them for the next poll.
 */
#include "console/KeyInput.h"

#include <gtest/gtest.h>

#include <sstream>

#include "console/PcTimer.h"
#include "hosts/script/ScriptHost.h"

namespace zorabel {
namespace {

using namespace std::chrono_literals;

// Builds the two-character string of an extended key. A literal passed as a C string would end at
// its leading NUL.
std::string ext(int code) {
  return std::string{'\0', static_cast<char>(code)};
}

TEST(KeyInput, KeyStringsOfBufferEntries) {
  struct Case {
    BufferedKey key;
    std::optional<std::string> text;
  };
  // An empty string and nullopt differ: the first is a key that reads as nothing, the second an
  // entry that yields no string at all.
  const Case cases[] = {
      {{13, 28}, "\r"},     {{27, 1}, "\x1b"},      {{'a', 30}, "a"},     {{0, 72}, ext(72)},
      {{224, 72}, ext(72)}, {{240, 80}, ext(80)},   {{0, 104}, ext(104)}, {{0, 140}, ext(140)},
      {{0, 3}, ext(3)},     {{0, 15}, ext(15)},     {{0, 76}, ""},        {{0, 14}, ""},
      {{0, 141}, ""},       {{0, 152}, ""},         {{253, 0}, ""},       {{224, 0}, ""},
      {{240, 0}, ""},       {{0, 0}, std::nullopt}, {{3, 46}, "\x03"},    {{255, 0}, "\xff"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyStringOf(c.key), c.text) << int(c.key.character) << "/" << int(c.key.scan);
  }
}

TEST(KeyInput, PauseTickCounts) {
  struct Case {
    std::int32_t seconds;
    std::int64_t ticks;
  };
  // Counts 18.2 ticks a second, rounded: 4 s is 72.8, so 73, and 3 s is 54.6, so 55. Negative
  // lengths and those from 131072 s up give no pause.
  for (const Case c : {Case{4, 73}, Case{1, 18}, Case{3, 55}, Case{5, 91}, Case{0, 0}, Case{-1, 0},
                       Case{131071, 131071LL * 18 + 26214}, Case{131072, 0}}) {
    EXPECT_EQ(pauseTicks(c.seconds), c.ticks) << c.seconds;
  }
}

struct Rig {
  explicit Rig(std::vector<std::string> tokens) : host(options(), steps(tokens), out) {}
  // Static, like steps, because the constructor calls both before the host exists.
  static ScriptOptions options() {
    ScriptOptions o;
    o.keepHistory = true;
    return o;
  }
  static std::vector<ScriptStep> steps(const std::vector<std::string>& tokens) {
    std::vector<ScriptStep> result;
    for (const auto& token : tokens)
      result.push_back(*parseScriptToken(token));
    return result;
  }
  std::ostringstream out;
  ScriptHost host;
  KeyInput keys{host, {}};
};

TEST(KeyInput, PollNeverWaitsAndTakesKeysOldestFirst) {
  Rig rig({"ahead:a", "ahead:up", "ahead:ctrl+break", "ahead:b"});
  EXPECT_EQ(rig.keys.pollKey(), "a");
  EXPECT_EQ(rig.keys.pollKey(), ext(72));
  EXPECT_EQ(rig.keys.pollKey(), "b") << "the Ctrl+Break marker is skipped";
  EXPECT_EQ(rig.keys.pollKey(), "");
  EXPECT_EQ(rig.host.now(), Instant{0});
}

TEST(KeyInput, DiscardedCodeReadsEmptyEvenWithKeysBehindIt) {
  Rig rig({"ahead:alt+backspace", "ahead:x"});
  // An empty result therefore does not prove that the buffer is empty: this poll used up a key.
  EXPECT_EQ(rig.keys.pollKey(), "");
  EXPECT_EQ(rig.keys.pollKey(), "x");
}

TEST(KeyInput, WaitEndsOnlyAtANewPressAndKeepsEarlierKeysFirst) {
  Rig rig({"ahead:a", "b"});
  rig.keys.waitKey();
  EXPECT_EQ(rig.host.now(), 100ms) << "the key typed before did not end the wait";
  EXPECT_EQ(rig.keys.pollKey(), "a");
  EXPECT_EQ(rig.keys.pollKey(), "b");
}

TEST(KeyInput, ShiftAloneEndsAWaitWithNoKey) {
  Rig rig({"shift"});
  rig.keys.waitKey();
  EXPECT_EQ(rig.keys.pollKey(), "");
  EXPECT_EQ(rig.keys.buffered(), 0u);
}

TEST(KeyInput, PauseOfFourSecondsLastsSeventyThreeTicks) {
  Rig rig({"wait:0.02", "wait:10"});
  rig.keys.sleepUntil(20ms);  // somewhere inside a tick period
  const Instant start = rig.host.now();
  rig.keys.pause(4);
  const auto waited = rig.host.now() - start;
  EXPECT_GE(waited, 3955ms);
  EXPECT_LE(waited, 4010ms);
  // In tick boundaries the pause is exactly 73, wherever in a tick it began; only the elapsed time
  // varies.
  EXPECT_EQ(tickIndex(rig.host.now()), tickIndex(start) + 73);
}

TEST(KeyInput, KeyEndsPauseAndStaysInTheBuffer) {
  Rig rig({"wait:1", "q"});
  rig.keys.pause(4);
  // The scripted wait of 1 s plus the usual 100 ms before a key.
  EXPECT_EQ(rig.host.now(), 1100ms);
  EXPECT_EQ(rig.keys.pollKey(), "q");
}

TEST(KeyInput, BufferHoldsFifteenKeys) {
  std::vector<std::string> tokens(20, "ahead:k");
  Rig rig(tokens);
  rig.keys.sleepUntil(1ms);
  // Nothing takes keys out here, so five of the twenty presses have to be lost.
  EXPECT_EQ(rig.keys.buffered(), KeyInput::bufferCapacity);
}

}  // namespace
}  // namespace zorabel
