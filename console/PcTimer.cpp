#include "console/PcTimer.h"

namespace zorabel {

namespace {

// Products of nanoseconds and timer periods outgrow 64 bits after a few hours.
__extension__ typedef __int128 Wide;

constexpr Wide nanosPerSecond = 1'000'000'000;

}  // namespace

std::int64_t tickIndex(Instant t) {
  const Wide periods = Wide{t.count()} * timerHz;
  const Wide divisor = nanosPerSecond * periodsPerTick;
  return static_cast<std::int64_t>(periods / divisor);
}

Instant tickInstant(std::int64_t index) {
  const Wide numerator = Wide{index} * periodsPerTick * nanosPerSecond;
  // Round up, so the instant lies at or after the tick itself.
  return Instant{static_cast<std::int64_t>((numerator + timerHz - 1) / timerHz)};
}

Instant fineStepsDuration(std::uint32_t steps) {
  const Wide numerator = Wide{steps} * periodsPerFineStep * nanosPerSecond;
  return Instant{static_cast<std::int64_t>((numerator + timerHz / 2) / timerHz)};
}

}  // namespace zorabel
