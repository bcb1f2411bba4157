// DeviceSoundOutput: tones played on this machine's sound device through SDL2 audio.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "console/sound/SoundOutput.h"
#include "console/sound/ToneHandover.h"

namespace zorabel {

// What the device asks for: mono 16-bit samples, about 10 ms per callback.
inline constexpr int deviceSampleRate = 48000;
inline constexpr int deviceBufferSamples = 512;

class DeviceSoundOutput final : public SoundOutput {
 public:
  // Opens the default device on a thread of its own and returns at once. Tones asked for
  // meanwhile wait for it and sound late; if no device opens, they and every later tone go
  // to `ringBell`, one ring each.
  explicit DeviceSoundOutput(std::function<void()> ringBell);
  // Cuts the sounding tone off (with its fade) and closes the device.
  ~DeviceSoundOutput() override;

  DeviceSoundOutput(const DeviceSoundOutput&) = delete;
  DeviceSoundOutput& operator=(const DeviceSoundOutput&) = delete;

  void play(const ToneRequest& tone) override;
  void silence() override;

  enum class State { opening, open, failed };
  State state() const;
  // Waits until the device has opened or failed to.
  State waitUntilSettled() const;

  // When the latest tone's first sample went into the device's buffer (`written`) and the
  // instant that sample stands for in the buffer (`due`); for measuring the delay.
  struct ToneStart {
    std::uint64_t count = 0;  // tones started so far
    AudioClock::time_point written;
    AudioClock::time_point due;
  };
  ToneStart lastToneStart() const;

  struct Device;

 private:
  std::unique_ptr<Device> device_;
};

}  // namespace zorabel
