/*
 * Sums a time of day in double, then narrows once to float.
 */
#include "console/Clock.h"

namespace zorabel {

float secondsOfDay(TimeOfDay time) {
  const double seconds =
      time.hours * 3600.0 + time.minutes * 60.0 + time.seconds + time.hundredths / 100.0;
  return static_cast<float>(seconds);
}

}  // namespace zorabel
