// Clock: the time of day in seconds since midnight.
#pragma once

#include "console/Host.h"

namespace zorabel {

// hours * 3600 + minutes * 60 + seconds + hundredths / 100, to the nearest float.
float secondsOfDay(TimeOfDay time);

class Clock {
 public:
  explicit Clock(Host& host) : host_(host) {}
  float timerSeconds() { return secondsOfDay(host_.timeOfDay()); }

 private:
  Host& host_;
};

}  // namespace zorabel
