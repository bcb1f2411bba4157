// SoundOutput: where the terminal host sends tones (a sound device, the bell, or nowhere).
#pragma once

#include "console/Host.h"

namespace zorabel {

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Sounds after every tone handed over before it; returns at once.
  virtual void play(const ToneRequest& tone) = 0;
  // Cuts off the sounding tone and drops the queued ones.
  virtual void silence() = 0;
};

}  // namespace zorabel
