// The PC timer's units: clock ticks of 65536 timer periods, fine steps of 1/32 tick.
#pragma once

#include <cstdint>

#include "console/Host.h"

namespace zorabel {

inline constexpr std::int64_t timerHz = 1193182;
inline constexpr std::int64_t periodsPerTick = 65536;
inline constexpr std::int64_t periodsPerFineStep = periodsPerTick / 32;

// The number of whole clock ticks since the host's time began at `t`.
std::int64_t tickIndex(Instant t);
// The instant at which tick `index` happens.
Instant tickInstant(std::int64_t index);
// How long `steps` fine steps last, to the nanosecond.
Instant fineStepsDuration(std::uint32_t steps);

}  // namespace zorabel
