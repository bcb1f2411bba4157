// BellSoundOutput: each tone rings the terminal's bell once; with no bell, tones are dropped.
#pragma once

#include <functional>

#include "hosts/sound/SoundOutput.h"

namespace zorabel {

// A tone that can sound (not a rest) is one ring.
bool ringsBell(const ToneRequest& tone);

class BellSoundOutput final : public SoundOutput {
 public:
  explicit BellSoundOutput(std::function<void()> ringBell) : ringBell_(std::move(ringBell)) {}

  void play(const ToneRequest& tone) override;
  // A bell cannot be cut short.
  void silence() override {}

 private:
  std::function<void()> ringBell_;
};

}  // namespace zorabel
