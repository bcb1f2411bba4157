/*
 * Plays tones by rendering them into a few small buffers that the wave device works through, all
 * on the caller's thread. play() opens the device on first use, converts the tone's start time to
 * a sample position and fills the free buffers. After that, service() has to run whenever the done
 * event fires, or the sound runs dry.
 */
#include "hosts/win32/WaveToneOutput.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zorabel {

WaveToneOutput::~WaveToneOutput() {
  close();
}

bool WaveToneOutput::open() {
  // Opening is tried once; after a failure each later call returns false at once.
  if (device_ != Device::unopened)
    return device_ == Device::open;
  device_ = Device::missing;
  // Auto-reset, so the wait that wakes on it also clears it.
  done_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (done_ == nullptr)
    return false;
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = sampleRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = sampleRate * 2;
  if (::waveOutOpen(&out_, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(done_), 0,
                    CALLBACK_EVENT) != MMSYSERR_NOERROR) {
    out_ = nullptr;
    ::CloseHandle(std::exchange(done_, nullptr));
    return false;
  }
  // The headers point into the sample vectors, which must not be resized while the device is open.
  for (Buffer& buffer : buffers_) {
    buffer.header.lpData = reinterpret_cast<LPSTR>(buffer.samples.data());
    buffer.header.dwBufferLength = static_cast<DWORD>(bufferSamples * sizeof(std::int16_t));
    ::waveOutPrepareHeader(out_, &buffer.header, sizeof(WAVEHDR));
  }
  device_ = Device::open;
  return true;
}

void WaveToneOutput::close() {
  // The reset returns queued buffers first, as a header still queued cannot be unprepared.
  if (out_ != nullptr) {
    ::waveOutReset(out_);
    for (Buffer& buffer : buffers_)
      ::waveOutUnprepareHeader(out_, &buffer.header, sizeof(WAVEHDR));
    ::waveOutClose(std::exchange(out_, nullptr));
  }
  if (done_ != nullptr)
    ::CloseHandle(std::exchange(done_, nullptr));
}

bool WaveToneOutput::play(const ToneRequest& tone, Instant now) {
  if (!open())
    return false;
  // Runs before the anchor test, because it drops the anchor if playback has run out.
  service();
  if (!anchorSample_) {
    anchorSample_ = generator_.position();
    anchorTime_ = now;
  }
  const double ahead = std::chrono::duration<double>(tone.start - anchorTime_).count();
  // A tone 0.5 s after the anchor is due 22050 samples later; one before the anchor starts at the
  // anchor.
  const SamplePosition due = *anchorSample_ + std::llround(std::max(0.0, ahead) * sampleRate);
  generator_.play(tone, due);
  submitFreeBuffers();
  return true;
}

// Drops what the device holds at once; the generator then goes on from where it stopped
// rendering, which is where the device will next play.
void WaveToneOutput::silence() {
  if (device_ != Device::open)
    return;
  ::waveOutReset(out_);
  for (Buffer& buffer : buffers_)
    buffer.queued = false;
  generator_.silence(generator_.position());
  anchorSample_.reset();
}

void WaveToneOutput::service() {
  if (device_ != Device::open)
    return;
  for (Buffer& buffer : buffers_) {
    // One signal may stand for several finished buffers, so each header is checked.
    if (buffer.queued && (buffer.header.dwFlags & WHDR_DONE) != 0)
      buffer.queued = false;
  }
  submitFreeBuffers();
  if (!anyQueued())
    anchorSample_.reset();
}

void WaveToneOutput::submitFreeBuffers() {
  for (Buffer& buffer : buffers_) {
    // Asked again for each buffer, since the last render may have used up the tones.
    if (buffer.queued || !generator_.busy())
      continue;
    generator_.render(buffer.samples);
    if (::waveOutWrite(out_, &buffer.header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR)
      buffer.queued = true;
  }
}

bool WaveToneOutput::anyQueued() const {
  for (const Buffer& buffer : buffers_) {
    if (buffer.queued)
      return true;
  }
  return false;
}

}  // namespace zorabel
