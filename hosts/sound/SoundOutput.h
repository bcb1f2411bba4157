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

  // Readable when work waits for the program's own thread (bells owed by tones that found
  // no device after all); -1 when there never is any. The host watches it with the keyboard.
  virtual int wakeDescriptor() const { return -1; }
  // Does that work; called on the program's own thread, which owns the terminal.
  virtual void service() {}
};

}  // namespace zorabel
