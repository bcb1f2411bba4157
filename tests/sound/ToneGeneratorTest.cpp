/*
 * Renders tones into memory and checks the samples, with no sound device or real clock involved.
 * Tests queue requests with play(), giving each a due position counted in samples from the
 * generator's first one, then pull samples with renderSamples() and look for the stretches that
 * are not zero. A request also carries a start time: one that starts exactly where the previous
 * request ends continues its run, and the run then sets its position. Expected lengths come from
 * exactSamples(), apart from the generator's own arithmetic.
 */
#include "hosts/sound/ToneGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "console/PcTimer.h"
#include "tests/sound/WaveAnalysis.h"

namespace zorabel {
namespace {

using testing::frequencyOf;
using testing::part;
using testing::secondsOfFineSteps;
using testing::Sounding;
using testing::soundings;

constexpr int rate = 48000;
// The timer's 1193182 Hz divided by 2386 is 500.08 Hz, and by 2982 it is 400.13 Hz; the tests
// expect these pitches, not the round ones.
constexpr int divisor500 = 2386;
constexpr int divisor400 = 2982;

// Moves the generator on by `count` samples even when the caller drops the result, which is how
// tests let time pass.
std::vector<std::int16_t> renderSamples(ToneGenerator& generator, std::size_t count) {
  std::vector<std::int16_t> samples(count);
  generator.render(samples);
  return samples;
}

ToneRequest toneAt(Instant start, int divisor, std::uint32_t fineSteps) {
  // Divisor 0 marks a rest and must not reach the division. 1193180 / 2386 is cut to 500.
  const int hz = divisor == 0 ? 0 : static_cast<int>(1193180 / divisor);
  return {hz, divisor, static_cast<float>(fineSteps) / 33, fineSteps, start};
}

// Rounds once, at the end: 132 steps at 48000 Hz are 10875.23 samples, so 10875.
std::size_t exactSamples(double fineSteps, int sampleRate) {
  return static_cast<std::size_t>(std::lround(secondsOfFineSteps(fineSteps) * sampleRate));
}

struct PitchCase {
  int divisor;
  std::uint32_t fineSteps;
  int sampleRate;
};

std::ostream& operator<<(std::ostream& out, const PitchCase& c) {
  return out << "divisor " << c.divisor << ", " << c.fineSteps << " steps at " << c.sampleRate;
}

class TonePitchAndLength : public ::testing::TestWithParam<PitchCase> {};

TEST_P(TonePitchAndLength, SoundsTheDivisorsSquareWaveForItsFineSteps) {
  const PitchCase c = GetParam();
  ToneGenerator generator(c.sampleRate);
  generator.play(toneAt(Instant{}, c.divisor, c.fineSteps), 100);
  // One second outlasts the longest tone here, 0.453 seconds, so the generator must be idle
  // afterwards.
  const auto samples = renderSamples(generator, static_cast<std::size_t>(c.sampleRate));

  const auto found = soundings(samples);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (Sounding{100, exactSamples(c.fineSteps, c.sampleRate)}));
  EXPECT_NEAR(frequencyOf(part(samples, found[0]), c.sampleRate), 1193182.0 / c.divisor, 0.5);
  EXPECT_FALSE(generator.busy());
}

// At 22050 Hz half a period of the 400 Hz tone is 27.55 samples, so the pitch only comes out right
// as an average over many sign changes.
INSTANTIATE_TEST_SUITE_P(BrowserTones, TonePitchAndLength,
                         ::testing::Values(PitchCase{divisor500, 132, 48000},
                                           PitchCase{divisor400, 132, 48000},
                                           PitchCase{divisor500, 264, 48000},
                                           PitchCase{divisor500, 132, 44100},
                                           PitchCase{divisor400, 264, 22050}));

TEST(ToneGenerator, RampsInAndOutWithoutClicks) {
  ToneGenerator generator(rate);
  generator.play(toneAt(Instant{}, divisor500, 132), 0);
  const auto samples = renderSamples(generator, exactSamples(132, rate));

  EXPECT_LT(std::abs(samples.front()), toneAmplitude / 20);
  EXPECT_LT(std::abs(samples.back()), toneAmplitude / 20);
  // The ramp takes one millisecond, 48 samples here; from then until the same distance before the
  // end the wave is at full height.
  const std::size_t afterRamp = rate / 1000;
  EXPECT_EQ(std::abs(samples[afterRamp]), toneAmplitude);
  EXPECT_EQ(std::abs(samples[samples.size() - 1 - afterRamp]), toneAmplitude);
}

TEST(ToneGenerator, BufferSizesDoNotChangeTheWave) {
  // Gives both generators the same two tones. The second continues the first, so its due position
  // of 0 does not matter.
  auto schedule = [](ToneGenerator& g) {
    g.play(toneAt(Instant{}, divisor500, 132), 37);
    g.play(toneAt(fineStepsDuration(132), divisor400, 132), 0);
  };
  ToneGenerator whole(rate);
  schedule(whole);
  const auto expected = renderSamples(whole, 30000);

  ToneGenerator pieces(rate);
  schedule(pieces);
  std::vector<std::int16_t> joined;
  for (std::size_t size : {1u, 7u, 480u, 512u, 1023u}) {
    while (joined.size() + size <= expected.size()) {
      const auto chunk = renderSamples(pieces, size);
      joined.insert(joined.end(), chunk.begin(), chunk.end());
    }
  }
  const auto rest = renderSamples(pieces, expected.size() - joined.size());
  joined.insert(joined.end(), rest.begin(), rest.end());
  EXPECT_EQ(joined, expected);
}

TEST(ToneGenerator, TonesBackToBackFollowAtTheExactSampleWithNoGap) {
  ToneGenerator generator(rate);
  const Instant second = fineStepsDuration(132);
  generator.play(toneAt(Instant{}, divisor500, 132), 0);
  // A tone that continues the run ignores its own due position: the run decides.
  generator.play(toneAt(second, divisor400, 132), 5000);
  const auto samples = renderSamples(generator, rate);

  const auto found = soundings(samples);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (Sounding{0, exactSamples(264, rate)}));
  // The run has no silence to split it at, so each pitch is measured on its own side of sample
  // 10875.
  const std::size_t boundary = exactSamples(132, rate);
  EXPECT_NEAR(frequencyOf(part(samples, {0, boundary}), rate), 500.08, 0.5);
  EXPECT_NEAR(frequencyOf(part(samples, {boundary, found[0].length - boundary}), rate), 400.13,
              0.5);
}

// One step is 82.39 samples. Rounding each tone to 82 would end the run at 82000 instead of 82388,
// so the ends must be rounded from the start of the run.
TEST(ToneGenerator, ALongRunOfShortTonesNeitherDriftsNorGaps) {
  ToneGenerator generator(rate);
  Instant start{};
  for (int i = 0; i < 1000; ++i) {
    generator.play(toneAt(start, i % 2 ? divisor400 : divisor500, 1), 0);
    start += fineStepsDuration(1);
  }
  const auto samples = renderSamples(generator, 2 * exactSamples(1000, rate));
  EXPECT_EQ(soundings(samples), (std::vector<Sounding>{{0, exactSamples(1000, rate)}}));
}

TEST(ToneGenerator, ARestHoldsTheNextToneBackByItsLength) {
  ToneGenerator generator(rate);
  generator.play(toneAt(Instant{}, divisor500, 132), 0);
  generator.play(toneAt(fineStepsDuration(132), 0, 33), 0);
  generator.play(toneAt(fineStepsDuration(165), divisor400, 132), 0);
  const auto samples = renderSamples(generator, rate);

  // The second tone spans steps 165 to 297, samples 13594 to 24469: both edges are rounded from
  // the run's start.
  EXPECT_EQ(soundings(samples),
            (std::vector<Sounding>{
                {0, exactSamples(132, rate)},
                {exactSamples(165, rate), exactSamples(297, rate) - exactSamples(165, rate)}}));
}

TEST(ToneGenerator, ALaterToneWaitsForTheOneStillSounding) {
  ToneGenerator generator(rate);
  generator.play(toneAt(Instant{}, divisor500, 132), 0);
  // Not a continuation (it starts later by the host's clock), due while the first sounds.
  generator.play(toneAt(std::chrono::seconds(1), divisor400, 132), 200);
  const auto samples = renderSamples(generator, rate);

  const auto length = exactSamples(132, rate);
  // The second tone starts at sample 10875, not 200, and keeps its full length. With no silent
  // sample between them the two read as one stretch.
  EXPECT_EQ(soundings(samples), (std::vector<Sounding>{{0, 2 * length}}));
}

TEST(ToneGenerator, AToneDueInThePastStartsAtTheNextSample) {
  ToneGenerator generator(rate);
  // Puts the generator at sample 1000, past the due position of 10. The first tone therefore ends
  // at 11875, and the next render stops at 11975, 100 samples beyond it.
  renderSamples(generator, 1000);
  generator.play(toneAt(Instant{}, divisor500, 132), 10);
  // Continues the run, but the run's end has been rendered already: it starts late, at once.
  renderSamples(generator, exactSamples(132, rate) + 100);
  generator.play(toneAt(fineStepsDuration(132), divisor400, 132), 0);
  const auto samples = renderSamples(generator, rate);

  // Starting late does not shorten the tone.
  EXPECT_EQ(soundings(samples), (std::vector<Sounding>{{0, exactSamples(132, rate)}}));
}

TEST(ToneGenerator, SilenceFadesTheSoundingToneAndDropsTheQueue) {
  ToneGenerator generator(rate);
  generator.play(toneAt(Instant{}, divisor500, 264), 0);
  generator.play(toneAt(fineStepsDuration(264), divisor400, 132), 0);
  renderSamples(generator, 1000);
  generator.silence(1000);
  const auto samples = renderSamples(generator, rate);

  const std::size_t ramp = rate / 1000;
  // Only the 48 samples of the fade remain; the queued 400 Hz tone never sounds.
  EXPECT_EQ(soundings(samples), (std::vector<Sounding>{{0, ramp}}));
  // Compares magnitudes, because the square wave may change sign during the fade.
  for (std::size_t i = 1; i < ramp; ++i)
    EXPECT_LE(std::abs(samples[i]), std::abs(samples[i - 1]));
  EXPECT_FALSE(generator.busy());
}

TEST(ToneGenerator, SilenceAtALaterSampleCutsThereAndLetsTheNextToneFollow) {
  ToneGenerator generator(rate);
  generator.play(toneAt(Instant{}, divisor500, 264), 0);
  // Sample 2000 has not been rendered yet, so the cut is kept for later. The tone queued after
  // this call survives it.
  generator.silence(2000);
  generator.play(toneAt(std::chrono::seconds(1), divisor400, 132), 2010);
  const auto samples = renderSamples(generator, rate);

  // The next tone was due inside the fade: it waits for the fade to end.
  const std::size_t fadeEnd = 2000 + rate / 1000;
  // The fade covers samples 2000 to 2047 and the next tone starts at 2048, giving one stretch of
  // 2048 + 10875 samples.
  EXPECT_EQ(soundings(samples), (std::vector<Sounding>{{0, fadeEnd + exactSamples(132, rate)}}));
  // Both sides of the join are near zero: the fade has run out and the new tone is only starting
  // its ramp.
  EXPECT_LT(std::abs(samples[fadeEnd - 1]), toneAmplitude / 20);
  EXPECT_LT(std::abs(samples[fadeEnd]), toneAmplitude / 20);
}

}  // namespace
}  // namespace zorabel
