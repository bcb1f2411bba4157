#include "hosts/system/SystemClock.h"

#include <time.h>

#include <algorithm>
#include <ctime>

namespace zorabel {

Instant SystemClock::now() const {
  return std::chrono::duration_cast<Instant>(std::chrono::steady_clock::now() - started_);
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
