// The SDL path, recorded by SDL's disk driver, which needs no sound card.
#include "hosts/sound/DeviceSoundOutput.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "console/PcTimer.h"
#include "hosts/sound/ToneGenerator.h"
#include "tests/sound/WaveAnalysis.h"

namespace zorabel {
namespace {

using namespace std::chrono_literals;
using testing::frequencyOf;
using testing::part;
using testing::secondsOfFineSteps;
using testing::Sounding;
using testing::soundings;

class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("zorabel-sound-" + std::to_string(getpid()) + "-" + test->name() + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove(path_); }

  std::vector<std::int16_t> samples() const { return testing::readRawSamples(path_); }

  // The driver records at the pace of real time, later still on a loaded machine: waits
  // until `count` tones have been recorded and a buffer of silence after the last; the
  // minute only ends a recording that never comes.
  bool waitUntilRecorded(std::size_t count) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < end) {
      const auto recording = samples();
      const auto found = soundings(recording);
      if (found.size() >= count &&
          found.back().start + found.back().length + deviceBufferSamples < recording.size())
        return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  std::filesystem::path path_;
};

double secondsOf(std::size_t samples) {
  return double(samples) / deviceSampleRate;
}

struct Expected {
  double startSteps;  // from the first tone's start
  double fineSteps;
  double hz;
};

TEST_F(Recording, TheBrowserTonesSoundAtTheirPitchAndLength) {
  {
    DeviceSoundOutput output([] { FAIL() << "the bell rang"; });
    // Asked for at once, before the device has opened: they sound late, but whole. A rest
    // of one tick between them keeps each tone apart in the recording.
    Instant start{};
    auto queue = [&](int hz, int divisor, std::uint32_t steps) {
      output.play({hz, divisor, float(steps) / 33, steps, start});
      start += fineStepsDuration(steps);
    };
    queue(500, 2386, 132);
    queue(0, 0, 33);
    queue(400, 2982, 132);
    queue(0, 0, 33);
    queue(500, 2386, 264);
    ASSERT_EQ(output.waitUntilSettled(), DeviceSoundOutput::State::open);
    ASSERT_TRUE(waitUntilRecorded(3));
  }
  const auto recorded = samples();
  const auto found = soundings(recorded);
  ASSERT_EQ(found.size(), 3u);

  const Expected expected[] = {{0, 132, 500.08}, {165, 132, 400.13}, {330, 264, 500.08}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("tone " + std::to_string(i + 1));
    const double offset = secondsOf(found[i].start - found[0].start);
    EXPECT_NEAR(offset, secondsOfFineSteps(expected[i].startSteps), 0.001);
    EXPECT_NEAR(secondsOf(found[i].length), secondsOfFineSteps(expected[i].fineSteps), 0.001);
    EXPECT_NEAR(frequencyOf(part(recorded, found[i]), deviceSampleRate), expected[i].hz, 0.5);
  }
}

TEST_F(Recording, ClosingCutsTheSoundingToneOffWithAFade) {
  double held = 0;
  {
    DeviceSoundOutput output([] {});
    ASSERT_EQ(output.waitUntilSettled(), DeviceSoundOutput::State::open);
    // Ten seconds long: a loaded machine that holds this thread longer than asked still cuts
    // it short, and the cut is measured from how long it was held.
    const auto asked = std::chrono::steady_clock::now();
    output.play({500, 2386, 183, 5856, {}});
    std::this_thread::sleep_for(100ms);
    held = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  }
  const auto recorded = samples();
  const auto found = soundings(recorded);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_LT(secondsOf(found[0].length), held + 0.1) << "the fade and a buffer at most";
  EXPECT_LT(std::abs(recorded[found[0].start + found[0].length - 1]), toneAmplitude / 20);
}

struct NoDevice {
  const char* name;
  const char* library;
  const char* driver;
};

void PrintTo(const NoDevice& noDevice, std::ostream* out) {
  *out << noDevice.name;
}

class WithNoDevice : public ::testing::TestWithParam<NoDevice> {};

TEST_P(WithNoDevice, EveryToneRingsTheBellOnce) {
  setenv("SDL_AUDIODRIVER", GetParam().driver, 1);
  int rings = 0;
  DeviceSoundOutput output([&rings] { ++rings; }, GetParam().library);
  // Nothing is loaded or opened before the first tone, and a cut does not start it.
  output.silence();
  EXPECT_EQ(output.state(), DeviceSoundOutput::State::dormant);
  // Asked for while the device may still be opening: owed, and rung with the next tone.
  output.play({500, 2386, 4, 132, {}});
  ASSERT_EQ(output.waitUntilSettled(), DeviceSoundOutput::State::failed);
  // The owed bell need not wait for a next tone: the program's thread is woken to ring it.
  pollfd wake{output.wakeDescriptor(), POLLIN, 0};
  ASSERT_EQ(poll(&wake, 1, 0), 1);
  output.service();
  EXPECT_EQ(rings, 1);
  output.service();
  EXPECT_EQ(rings, 1) << "each bell rings once";
  output.play({400, 2982, 4, 132, {}});
  EXPECT_EQ(rings, 2);
}

INSTANTIATE_TEST_SUITE_P(DeviceSoundOutput, WithNoDevice,
                         ::testing::Values(NoDevice{"NoDriver", sdlLibraryName, "no-such-driver"},
                                           NoDevice{"NoLibrary", "libzorabel-no-such.so", "disk"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace zorabel
