// ToneGenerator: the samples a PC speaker would give for a queue of tones, at any sample rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "console/Host.h"

namespace zorabel {

// A sample's index in the stream a generator renders, from 0.
using SamplePosition = std::int64_t;

// Amplitude of the square wave: about a fifth of full scale, a moderate volume.
inline constexpr std::int16_t toneAmplitude = 6500;

// Single-threaded and free of any audio system: the device's callback owns one.
class ToneGenerator {
 public:
  explicit ToneGenerator(int sampleRate);

  int sampleRate() const { return rate_; }
  // The position of the next sample that render() writes.
  SamplePosition position() const { return position_; }
  // True while a tone is sounding or waiting to sound.
  bool busy() const { return !tones_.empty(); }

  // Schedules `tone`. A tone that starts where the one before it ends follows it at that
  // exact sample: the ends of a run of tones are placed from their summed length, so they
  // neither drift nor leave gaps. Any other tone starts at `due`, or later when the samples
  // there are already rendered or still belong to an earlier tone.
  void play(const ToneRequest& tone, SamplePosition due);
  // From `at` (or the next sample, if that has passed) nothing sounds: the tone sounding
  // there fades out within a millisecond, and every tone after it is dropped.
  void silence(SamplePosition at);

  struct Rendered {
    std::optional<std::size_t> firstToneStart;  // offset in the buffer where a tone began
  };
  // Writes the next out.size() samples and moves on by as many.
  Rendered render(std::span<std::int16_t> out);

  // How many samples `fineSteps` fine steps last, rounded to the nearest.
  SamplePosition samplesFor(std::uint64_t fineSteps) const;

 private:
  struct Scheduled {
    SamplePosition start = 0;
    SamplePosition end = 0;
    int divisor = 0;
  };
  // The run of back-to-back tones that the last tone belongs to.
  struct Run {
    SamplePosition start = 0;
    std::uint64_t fineSteps = 0;  // summed over the run
    Instant hostEnd{};            // where the host believes the run ends
  };

  bool continuesRun(const ToneRequest& tone) const;
  std::int16_t sampleOf(const Scheduled& tone, SamplePosition at) const;
  void dropFinished();

  int rate_;
  SamplePosition rampSamples_;
  SamplePosition position_ = 0;
  SamplePosition lastEnd_ = 0;
  std::optional<Run> run_;
  std::vector<Scheduled> tones_;  // in order of start; none overlaps the next
};

}  // namespace zorabel
