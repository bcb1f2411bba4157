/*
 * Checks a tone's pitch and length, converts them to a timer divisor and fine steps, and hands the
 * tone to the host with its start time. The end of the last tone is kept between calls, so a new
 * one starts no earlier than that. Silencing moves that end to the present.
 */
#include "console/Tone.h"

#include <algorithm>

#include "console/Failure.h"
#include "console/Numbers.h"
#include "console/PcTimer.h"

namespace zorabel {

namespace {

constexpr std::uint32_t maxFineSteps = 65535;

[[noreturn]] void refuse() {
  throw Failure(FailureCode::illegalFunctionCall, "tone");
}

}  // namespace

ToneLength toneLength(float ticks) {
  // The negated comparison refuses NaN as well as negative lengths.
  if (!(ticks >= 0) || roundHalfEven(ticks) >= 65536)
    refuse();
  const double units = std::min(roundHalfEven(double{ticks} * 22), double{maxFineSteps});
  // One tick gives 22 units, hence 33 fine steps.
  const double steps = std::min(floorOf(1.5 * units), double{maxFineSteps});
  return {static_cast<std::uint32_t>(steps)};
}

int toneDivisor(int hz) {
  if (hz < 0 || (hz >= 1 && hz <= 36))
    refuse();
  // A frequency of 0 is a rest: the queue advances, nothing sounds.
  return hz == 0 ? 0 : static_cast<int>(1193180 / hz);
}

void Tone::tone(std::int16_t hz, float ticks) {
  const int divisor = toneDivisor(hz);
  const ToneLength length = toneLength(ticks);
  if (ticks == 0) {
    silence();
    return;
  }
  // A tiny length such as 0.02 ticks rounds to 0 units and leaves the sounding tone alone.
  if (length.fineSteps == 0)
    return;

  const Instant lastStep = queueEnd_ - fineStepsDuration(1);
  if (host_.now() < lastStep)
    keys_.sleepUntil(lastStep);

  // After an early wake the start is still queueEnd_, so the tones join without overlap.
  const Instant start = std::max(host_.now(), queueEnd_);
  host_.startTone({hz, divisor, ticks, length.fineSteps, start});
  queueEnd_ = start + fineStepsDuration(length.fineSteps);
}

void Tone::silence() {
  host_.silence();
  queueEnd_ = host_.now();
}

}  // namespace zorabel
