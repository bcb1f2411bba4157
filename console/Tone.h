// Tone: the speaker, one square-wave tone at a time, sounding in the background.
#pragma once

#include <cstdint>

#include "console/Host.h"
#include "console/KeyInput.h"

namespace zorabel {

// What a tone call asks of the speaker once its arguments have been checked.
struct ToneLength {
  std::uint32_t fineSteps = 0;  // 0: nothing sounds
};

// Fine steps for a duration in ticks; Failure 5 for the durations a tone refuses.
ToneLength toneLength(float ticks);
// The PC timer divisor for `hz`; Failure 5 for the frequencies a tone refuses.
int toneDivisor(int hz);

class Tone {
 public:
  Tone(Host& host, KeyInput& keys) : host_(host), keys_(keys) {}

  // Waits while the tone before it still sounds (all but its last fine step), then starts
  // this one and returns at once. A duration of 0 silences the speaker.
  void tone(std::int16_t hz, float ticks);
  // Cuts off the sounding tone and drops the queued ones.
  void silence();

 private:
  Host& host_;
  KeyInput& keys_;
  Instant queueEnd_{};  // when the last tone handed over ends
};

}  // namespace zorabel
