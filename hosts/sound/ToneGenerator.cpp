/*
 * Renders queued square-wave tones along one running sample position. play() places each tone
 * after the one before, silence() shortens or drops what is queued, and render() moves the
 * position on and discards finished tones. The queue stays in time order without overlaps, so
 * render() needs to look only at its front.
 */
#include "hosts/sound/ToneGenerator.h"

#include <algorithm>

#include "console/PcTimer.h"

namespace zorabel {

ToneGenerator::ToneGenerator(int sampleRate)
    : rate_(sampleRate), rampSamples_(std::max(1, sampleRate / 1000)) {
  tones_.reserve(8);
}

SamplePosition ToneGenerator::samplesFor(std::uint64_t fineSteps) const {
  // Whole numbers throughout: fineSteps * 2048 periods of 1/1193182 s, at rate_ per second.
  const auto periods = static_cast<std::int64_t>(fineSteps) * periodsPerFineStep;
  // Adding timerHz rounds to the nearest sample: at 48000 Hz one fine step is 82.39 samples,
  // giving 82, and two give 165.
  return (2 * periods * rate_ + timerHz) / (2 * timerHz);
}

bool ToneGenerator::continuesRun(const ToneRequest& tone) const {
  if (!run_)
    return false;
  const auto halfSample = std::chrono::nanoseconds(500'000'000 / rate_);
  const auto offset = tone.start - run_->hostEnd;
  const bool atRunEnd = offset <= halfSample && -offset <= halfSample;
  // A run whose end has already been rendered cannot be joined without starting in the past.
  return atRunEnd && run_->start + samplesFor(run_->fineSteps) >= position_;
}

void ToneGenerator::play(const ToneRequest& tone, SamplePosition due) {
  if (tone.fineSteps == 0)
    return;
  const Instant hostEnd = tone.start + fineStepsDuration(tone.fineSteps);
  SamplePosition start = 0;
  if (continuesRun(tone)) {
    // Measured from the start of the run, so rounding errors do not add up over many tones.
    start = run_->start + samplesFor(run_->fineSteps);
    run_->fineSteps += tone.fineSteps;
    run_->hostEnd = hostEnd;
  } else {
    start = std::max({due, position_, lastEnd_});
    run_ = Run{start, tone.fineSteps, hostEnd};
  }
  lastEnd_ = run_->start + samplesFor(run_->fineSteps);
  // A rest only holds the next tone back; it has no samples of its own.
  if (tone.divisor > 0)
    tones_.push_back({start, lastEnd_, tone.divisor});
}

void ToneGenerator::silence(SamplePosition at) {
  const SamplePosition cut = std::max(at, position_);
  std::erase_if(tones_, [cut](const Scheduled& t) { return t.start >= cut; });
  for (Scheduled& t : tones_)
    t.end = std::min(t.end, cut + rampSamples_);
  // Pulled back so that dropped tones do not delay the next one.
  lastEnd_ = tones_.empty() ? std::min(lastEnd_, cut) : tones_.back().end;
  run_.reset();
}

std::int16_t ToneGenerator::sampleOf(const Scheduled& tone, SamplePosition at) const {
  const SamplePosition k = at - tone.start;
  const SamplePosition length = tone.end - tone.start;
  // Half periods of 1193182 / divisor Hz since the tone began: the wave starts high.
  const SamplePosition halves = k * 2 * timerHz / (std::int64_t{rate_} * tone.divisor);
  // At 48000 Hz with divisor 1193, samples 0 to 23 are high and sample 24 begins the low half.
  const double level = halves % 2 == 0 ? toneAmplitude : -toneAmplitude;
  // Linear ramps in and out keep the edges of the tone free of clicks.
  const double ramp = static_cast<double>(rampSamples_);
  // The half-sample offsets make the first and last samples equally quiet.
  const double in = (static_cast<double>(k) + 0.5) / ramp;
  const double out = (static_cast<double>(length - k) - 0.5) / ramp;
  return static_cast<std::int16_t>(level * std::min({1.0, in, out}));
}

void ToneGenerator::dropFinished() {
  const auto finished = std::find_if(tones_.begin(), tones_.end(),
                                     [this](const Scheduled& t) { return t.end > position_; });
  tones_.erase(tones_.begin(), finished);
}

ToneGenerator::Rendered ToneGenerator::render(std::span<std::int16_t> out) {
  Rendered rendered;
  for (std::size_t i = 0; i < out.size(); ++i, ++position_) {
    // Done before each sample, so a tone can start on the very sample where the last one ended.
    dropFinished();
    const bool sounding = !tones_.empty() && tones_.front().start <= position_;
    out[i] = sounding ? sampleOf(tones_.front(), position_) : std::int16_t{0};
    if (sounding && tones_.front().start == position_ && !rendered.firstToneStart) {
      rendered.firstToneStart = i;
    }
  }
  dropFinished();
  return rendered;
}

}  // namespace zorabel
