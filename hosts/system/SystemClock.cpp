#include "hosts/system/SystemClock.h"

#include <time.h>

#include <algorithm>
#include <ctime>

namespace zorabel {

// The monotonic clock read directly: every key reads it several times, and the library's
// reading of it sits on a page of its own, far from the rest of the key's code.
[[gnu::hot]] Instant SystemClock::monotonic() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

[[gnu::hot]] Instant SystemClock::now() const {
  return monotonic() - started_;
}

TimeOfDay SystemClock::timeOfDay() {
  timespec wall{};
  clock_gettime(CLOCK_REALTIME, &wall);
  std::tm local{};
  localtime_r(&wall.tv_sec, &local);
  return {local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
          static_cast<int>(wall.tv_nsec / 10'000'000)};
}

}  // namespace zorabel
