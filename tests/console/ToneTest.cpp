/*
 * Checks how tone arguments become steps and a divisor, and how tones queue up on a scripted host.
 * The arithmetic is tested by itself first, then whole calls go through a rig whose clock shows
 * how long each one waited and whose history shows what reached the host.
 */
#include "console/Tone.h"

#include <gtest/gtest.h>

#include <sstream>

#include "console/Failure.h"
#include "console/PcTimer.h"
#include "hosts/script/ScriptHost.h"

namespace zorabel {
namespace {

using namespace std::chrono_literals;

TEST(Tone, LengthsInFineSteps) {
  struct Case {
    float ticks;
    std::uint32_t steps;
  };
  // A tick counts as 33 steps, rounded to the nearest: 0.01 gives 0.33 and so 0, 0.03 gives 0.99
  // and so 1. The longest length stops at 65535 steps.
  for (const Case c : {Case{4, 132}, Case{8, 264}, Case{1, 33}, Case{0.01f, 0}, Case{0.03f, 1},
                       Case{65535, 65535}}) {
    EXPECT_EQ(toneLength(c.ticks).fineSteps, c.steps) << c.ticks;
  }
  // The division drops the fraction: 1193180 / 400 is 2982.95 and gives 2982.
  EXPECT_EQ(toneDivisor(500), 2386);
  EXPECT_EQ(toneDivisor(400), 2982);
}

TEST(Tone, RefusesOutOfRangeArguments) {
  for (const float ticks : {-1.0f, 65536.0f, 65535.5f}) {
    EXPECT_THROW(toneLength(ticks), Failure) << ticks;
  }
  for (const int hz : {-1, 1, 36}) {
    EXPECT_THROW(toneDivisor(hz), Failure) << hz;
  }
  EXPECT_EQ(toneDivisor(37), 1193180 / 37);
}

struct Rig {
  Rig() : host(options(), {ScriptStep{std::nullopt, false, 0, 30}}, out) {}
  static ScriptOptions options() {
    ScriptOptions o;
    o.keepHistory = true;
    return o;
  }
  std::vector<ToneRequest> tones() const {
    std::vector<ToneRequest> result;
    for (const auto& event : host.history()) {
      if (event.kind == ScriptEvent::Kind::tone)
        result.push_back(event.tone);
    }
    return result;
  }
  // The host, the keys and the tone are built in this order, each from members above it.
  std::ostringstream out;
  ScriptHost host;
  KeyInput keys{host, {}};
  Tone tone{host, keys};
};

TEST(Tone, ReturnsAtOnceAndQueuesTheNextBackToBack) {
  Rig rig;
  rig.tone.tone(500, 4);
  EXPECT_EQ(rig.host.now(), Instant{0});
  rig.tone.tone(500, 4);
  const Instant length = fineStepsDuration(132);
  EXPECT_EQ(rig.host.now(), length - fineStepsDuration(1)) << "waits for all but one step";
  const auto tones = rig.tones();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].divisor, 2386);
  EXPECT_EQ(tones[0].fineSteps, 132u);
  // The second call returns one step before the first tone ends, yet its tone is set to start
  // exactly at that end.
  EXPECT_EQ(tones[1].start, length) << "no gap, no overlap";
  EXPECT_NEAR(std::chrono::duration<double>(length).count(), 0.2266, 0.0005);
}

TEST(Tone, ZeroDurationSilencesAndEmptiesTheQueue) {
  Rig rig;
  rig.tone.tone(500, 8);
  // Returns without waiting for the 264 steps still playing, and leaves no tone for the next call
  // to wait on.
  rig.tone.tone(500, 0);
  rig.tone.tone(400, 4);
  EXPECT_EQ(rig.host.now(), Instant{0}) << "nothing left to wait for";
}

}  // namespace
}  // namespace zorabel
