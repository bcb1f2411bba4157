// WaveToneOutput: tones through waveOut, rendered by the square-wave generator, on the
// program's own thread: the device's "buffer done" event joins the host's wait.
#pragma once

#include <windows.h>

#include <array>
#include <chrono>
#include <optional>
#include <vector>

#include "console/Host.h"
#include "hosts/sound/ToneGenerator.h"

namespace zorabel {

class WaveToneOutput {
 public:
  static constexpr int sampleRate = 44100;
  // About 12 ms a buffer, four in flight: the delay a tone starts with.
  static constexpr std::size_t bufferSamples = 512;
  static constexpr std::size_t bufferCount = 4;

  WaveToneOutput() = default;
  ~WaveToneOutput();
  WaveToneOutput(const WaveToneOutput&) = delete;
  WaveToneOutput& operator=(const WaveToneOutput&) = delete;

  // Opens the default device at the first tone; false when there is none.
  bool play(const ToneRequest& tone, Instant now);
  void silence();
  // Signalled when the device has finished a buffer; null before the device is open.
  HANDLE bufferDone() const { return done_; }
  // Refills the buffers the device has finished while tones remain.
  void service();

 private:
  struct Buffer {
    WAVEHDR header{};
    std::vector<std::int16_t> samples = std::vector<std::int16_t>(bufferSamples);
    bool queued = false;
  };
  bool open();
  void close();
  void submitFreeBuffers();
  bool anyQueued() const;

  enum class Device { unopened, open, missing };
  Device device_ = Device::unopened;
  HWAVEOUT out_ = nullptr;
  HANDLE done_ = nullptr;
  ToneGenerator generator_{sampleRate};
  std::array<Buffer, bufferCount> buffers_{};
  // The sample that sounds at `anchorTime`, while the device is playing.
  std::optional<SamplePosition> anchorSample_;
  Instant anchorTime_{};
};

}  // namespace zorabel
