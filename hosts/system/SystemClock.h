// SystemClock: the machine's monotonic clock and local time of day, as a host reports them.
#pragma once

#include <chrono>

#include "console/Host.h"

namespace zorabel {

class SystemClock {
 public:
  // Time since this clock was made.
  Instant now() const;
  // Local time; a leap second reads as the second before it, as a PC's clock never shows 60.
  static TimeOfDay timeOfDay();

 private:
  static Instant monotonic();

  Instant started_ = monotonic();
};

}  // namespace zorabel
