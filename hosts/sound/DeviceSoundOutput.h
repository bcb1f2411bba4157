// DeviceSoundOutput: tones played on this machine's sound device through SDL2 audio.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "hosts/sound/SoundOutput.h"
#include "hosts/sound/ToneHandover.h"

namespace zorabel {

// What the device asks for: mono 16-bit samples, about 10 ms per callback.
inline constexpr int deviceSampleRate = 48000;
inline constexpr int deviceBufferSamples = 512;
// SDL is loaded at run time, so that a run without tones never maps it and what it pulls in.
inline constexpr const char* sdlLibraryName = "libSDL2-2.0.so.0";

class DeviceSoundOutput final : public SoundOutput {
 public:
  // Does nothing until the first tone: that one starts a thread of its own that loads
  // `library` and opens the default device, and returns at once. Tones asked for meanwhile
  // wait for it and sound late; if the library is missing or no device opens, they and every
  // later tone go to `ringBell`, one ring each.
  explicit DeviceSoundOutput(std::function<void()> ringBell, std::string library = sdlLibraryName);
  // Cuts the sounding tone off (with its fade) and closes the device.
  ~DeviceSoundOutput() override;

  DeviceSoundOutput(const DeviceSoundOutput&) = delete;
  DeviceSoundOutput& operator=(const DeviceSoundOutput&) = delete;

  void play(const ToneRequest& tone) override;
  void silence() override;
  // Becomes readable when the opening fails with bells owed; service() rings them.
  int wakeDescriptor() const override;
  void service() override;

  enum class State { dormant, opening, open, failed };  // dormant: no tone asked for yet
  State state() const;
  // Starts the opening as a first tone would, if none has, and waits until the device has
  // opened or failed to.
  State waitUntilSettled();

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
