#include "hosts/sound/DeviceSoundOutput.h"

#include <SDL.h>
#include <dlfcn.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "hosts/sound/BellSoundOutput.h"
#include "hosts/sound/ToneGenerator.h"

namespace zorabel {

namespace {

// A tone is placed one buffer plus this margin after it was asked for, so the tone that
// follows it (asked for up to a fine step before the first ends) is always in time for
// the buffer that holds the seam.
constexpr std::chrono::milliseconds schedulingMargin{2};
// How long closing waits for a cut tone to fade out.
constexpr std::chrono::milliseconds fadeWaitLimit{200};

// The nearest whole number, halves away from zero, as llround gives it for the sample counts
// met here (well inside 2 to the 52nd): worked out here so that the reader needs no maths
// library.
std::int64_t nearestWhole(double value) {
  const auto whole = static_cast<std::int64_t>(value);
  const double fraction = value - static_cast<double>(whole);
  if (fraction >= 0.5)
    return whole + 1;
  if (fraction <= -0.5)
    return whole - 1;
  return whole;
}

// The terminal is the program's screen: nothing of the sound system may write to it.
void SDLCALL dropLogMessage(void*, int, SDL_LogPriority, const char*) {}
void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// ALSA reports a machine without a sound card on stderr, in the middle of the screen. SDL
// loads ALSA itself, so its error handler is reached the same way, when ALSA is there.
void* quietenAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr)
    return nullptr;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (void* set = dlsym(alsa, "snd_lib_error_set_handler")) {
    reinterpret_cast<SetHandler>(set)(dropAlsaMessage);
  }
  return alsa;
}

// The few SDL functions the device needs; SDL's headers give their types.
struct SdlFunctions {
  decltype(&SDL_SetHint) setHint = nullptr;
  decltype(&SDL_LogSetOutputFunction) logSetOutputFunction = nullptr;
  decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
  decltype(&SDL_QuitSubSystem) quitSubSystem = nullptr;
  decltype(&SDL_WasInit) wasInit = nullptr;
  decltype(&SDL_Quit) quit = nullptr;
  decltype(&SDL_OpenAudioDevice) openAudioDevice = nullptr;
  decltype(&SDL_PauseAudioDevice) pauseAudioDevice = nullptr;
  decltype(&SDL_CloseAudioDevice) closeAudioDevice = nullptr;
  decltype(&SDL_TLSCleanup) tlsCleanup = nullptr;  // missing before SDL 2.0.16
};

// SDL, loaded at the first tone and looked up by name, so that neither start-up nor a run
// without tones maps it.
class SdlLibrary : public SdlFunctions {
 public:
  SdlLibrary() = default;
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;
  ~SdlLibrary() { unload(); }

  // False, with nothing loaded, when the library or one of the functions is missing.
  bool load(const std::string& library) {
    handle_ = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr)
      return false;
    bind("SDL_TLSCleanup", tlsCleanup);
    const bool found = bind("SDL_SetHint", setHint) &&
                       bind("SDL_LogSetOutputFunction", logSetOutputFunction) &&
                       bind("SDL_InitSubSystem", initSubSystem) &&
                       bind("SDL_QuitSubSystem", quitSubSystem) && bind("SDL_WasInit", wasInit) &&
                       bind("SDL_Quit", quit) && bind("SDL_OpenAudioDevice", openAudioDevice) &&
                       bind("SDL_PauseAudioDevice", pauseAudioDevice) &&
                       bind("SDL_CloseAudioDevice", closeAudioDevice);
    if (!found)
      unload();
    return found;
  }

  // Only once SDL has been shut down (or never started).
  void unload() {
    if (handle_ != nullptr)
      dlclose(std::exchange(handle_, nullptr));
    static_cast<SdlFunctions&>(*this) = {};
  }

  // The hints set before opening stay until SDL is wholly shut down.
  void release() const {
    quitSubSystem(SDL_INIT_AUDIO);
    if (wasInit(SDL_INIT_EVERYTHING) == 0)
      quit();
  }

  // SDL keeps per-thread data (its error text) for threads it did not make itself.
  void cleanUpThread() const {
    if (tlsCleanup != nullptr)
      tlsCleanup();
  }

 private:
  template <typename Function>
  bool bind(const char* name, Function& out) {
    out = reinterpret_cast<Function>(dlsym(handle_, name));
    return out != nullptr;
  }

  void* handle_ = nullptr;
};

std::int64_t ticksOf(AudioClock::time_point t) {
  return t.time_since_epoch().count();
}
AudioClock::time_point pointOf(std::int64_t ticks) {
  return AudioClock::time_point(AudioClock::duration(ticks));
}

}  // namespace

struct DeviceSoundOutput::Device {
  Device(std::function<void()> bell, std::string library)
      : ringBell(std::move(bell)),
        libraryName(std::move(library)),
        wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~Device() {
    if (wake >= 0)
      ::close(wake);
  }

  void beginOpening();  // with stateMutex held
  void open();
  void giveUp();
  void fill(std::span<std::int16_t> out);
  SamplePosition positionOf(AudioClock::time_point t, AudioClock::time_point bufferStart) const;
  void settle(State settled);
  void waitForFadeOut();

  std::function<void()> ringBell;
  std::string libraryName;
  ToneHandover handover;

  mutable std::mutex stateMutex;
  mutable std::condition_variable stateChanged;
  State state = State::dormant;
  std::size_t owedBells = 0;  // tones asked for before the device failed to open
  int wake;                   // tells the program's thread that bells are owed

  // Set by the opening thread before the callback starts; then the callback's alone.
  SdlLibrary sdl;
  SDL_AudioDeviceID id = 0;
  std::optional<ToneGenerator> generator;
  AudioClock::duration lag{};
  std::vector<ToneHandover::Entry> taken;

  std::atomic<bool> idle{true};
  std::atomic<std::uint64_t> callbacks{0};
  std::atomic<std::uint64_t> tonesStarted{0};
  std::atomic<std::int64_t> lastToneWritten{0};
  std::atomic<std::int64_t> lastToneDue{0};

  void* alsa = nullptr;  // held while SDL may use it, so its quiet handler stays
  std::thread opener;
};

namespace {

void SDLCALL fillCallback(void* userdata, Uint8* stream, int length) {
  auto* device = static_cast<DeviceSoundOutput::Device*>(userdata);
  auto* samples = reinterpret_cast<std::int16_t*>(stream);
  device->fill({samples, static_cast<std::size_t>(length) / sizeof(std::int16_t)});
}

}  // namespace

void DeviceSoundOutput::Device::beginOpening() {
  state = State::opening;
  try {
    opener = std::thread([this] { open(); });
  } catch (const std::system_error&) {
    // No thread to open it on: as good as no sound device.
    state = State::failed;
  }
}

void DeviceSoundOutput::Device::open() {
  if (!sdl.load(libraryName)) {
    settle(State::failed);
    return;
  }
  alsa = quietenAlsa();
  // The terminal host owns the signals; the application name labels the stream.
  sdl.setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl.setHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "zorabel");
  sdl.logSetOutputFunction(dropLogMessage, nullptr);
  if (sdl.initSubSystem(SDL_INIT_AUDIO) != 0) {
    giveUp();
    return;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = deviceSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = deviceBufferSamples;
  wanted.callback = fillCallback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  id = sdl.openAudioDevice(nullptr, 0, &wanted, &obtained,
                           SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (id == 0) {
    giveUp();
    return;
  }
  generator.emplace(obtained.freq);
  const auto buffer = std::chrono::duration<double>(double(obtained.samples) / obtained.freq);
  lag = std::chrono::duration_cast<AudioClock::duration>(buffer) + schedulingMargin;
  settle(State::open);
  sdl.pauseAudioDevice(id, 0);
  sdl.cleanUpThread();
}

// A run with no sound device does not keep SDL loaded.
void DeviceSoundOutput::Device::giveUp() {
  sdl.release();
  sdl.cleanUpThread();
  sdl.unload();
  settle(State::failed);
}

void DeviceSoundOutput::Device::settle(State settled) {
  {
    const std::lock_guard lock(stateMutex);
    state = settled;
    if (settled == State::failed) {
      std::vector<ToneHandover::Entry> waiting;
      handover.takeInto(waiting);
      for (const auto& entry : waiting) {
        if (entry.kind == ToneHandover::Entry::Kind::tone && ringsBell(entry.tone))
          ++owedBells;
      }
      if (owedBells > 0 && wake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
      }
    }
  }
  stateChanged.notify_all();
}

// The buffer's first sample stands for the instant the callback began.
SamplePosition DeviceSoundOutput::Device::positionOf(AudioClock::time_point t,
                                                     AudioClock::time_point bufferStart) const {
  const std::chrono::duration<double> ahead = t - bufferStart;
  return generator->position() + nearestWhole(ahead.count() * generator->sampleRate());
}

void DeviceSoundOutput::Device::fill(std::span<std::int16_t> out) {
  const auto now = AudioClock::now();
  handover.takeInto(taken);
  for (const ToneHandover::Entry& entry : taken) {
    const SamplePosition due = positionOf(entry.asked + lag, now);
    if (entry.kind == ToneHandover::Entry::Kind::tone) {
      generator->play(entry.tone, due);
    } else {
      generator->silence(due);
    }
  }
  const ToneGenerator::Rendered rendered = generator->render(out);
  if (rendered.firstToneStart) {
    const auto offset =
        std::chrono::duration<double>(double(*rendered.firstToneStart) / generator->sampleRate());
    lastToneWritten = ticksOf(now);
    lastToneDue = ticksOf(now + std::chrono::duration_cast<AudioClock::duration>(offset));
    ++tonesStarted;
  }
  idle = !generator->busy();
  ++callbacks;
}

void DeviceSoundOutput::Device::waitForFadeOut() {
  const auto deadline = AudioClock::now() + fadeWaitLimit;
  auto waitFor = [deadline](auto done) {
    while (!done() && AudioClock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  waitFor([this] { return handover.empty(); });
  // A callback that began after the cut was taken has placed it; wait until it has sounded.
  const std::uint64_t seen = callbacks;
  waitFor([this, seen] { return callbacks >= seen + 2 && idle; });
}

DeviceSoundOutput::DeviceSoundOutput(std::function<void()> ringBell, std::string library)
    : device_(std::make_unique<Device>(std::move(ringBell), std::move(library))) {}

DeviceSoundOutput::~DeviceSoundOutput() {
  silence();
  if (device_->opener.joinable())
    device_->opener.join();
  if (state() == State::open) {
    device_->waitForFadeOut();
    device_->sdl.closeAudioDevice(device_->id);
    device_->sdl.release();
    device_->sdl.unload();
  }
  if (device_->alsa != nullptr)
    dlclose(device_->alsa);
}

void DeviceSoundOutput::play(const ToneRequest& tone) {
  std::size_t bells = 0;
  {
    const std::lock_guard lock(device_->stateMutex);
    if (device_->state == State::dormant)
      device_->beginOpening();
    if (device_->state != State::failed) {
      device_->handover.push(tone, AudioClock::now());
      return;
    }
    bells = std::exchange(device_->owedBells, 0) + (ringsBell(tone) ? 1 : 0);
  }
  // Rung on the program's own thread, which owns the terminal.
  if (device_->ringBell) {
    for (std::size_t i = 0; i < bells; ++i)
      device_->ringBell();
  }
}

int DeviceSoundOutput::wakeDescriptor() const {
  return device_->wake;
}

void DeviceSoundOutput::service() {
  std::uint64_t count = 0;
  [[maybe_unused]] const auto read = ::read(device_->wake, &count, sizeof count);
  std::size_t bells = 0;
  {
    const std::lock_guard lock(device_->stateMutex);
    bells = std::exchange(device_->owedBells, 0);
  }
  if (device_->ringBell) {
    for (std::size_t i = 0; i < bells; ++i)
      device_->ringBell();
  }
}

void DeviceSoundOutput::silence() {
  const std::lock_guard lock(device_->stateMutex);
  if (device_->state == State::failed) {
    device_->owedBells = 0;
  } else if (device_->state != State::dormant) {
    device_->handover.silence(AudioClock::now());
  }
}

DeviceSoundOutput::State DeviceSoundOutput::state() const {
  const std::lock_guard lock(device_->stateMutex);
  return device_->state;
}

DeviceSoundOutput::State DeviceSoundOutput::waitUntilSettled() {
  std::unique_lock lock(device_->stateMutex);
  if (device_->state == State::dormant)
    device_->beginOpening();
  device_->stateChanged.wait(lock, [this] { return device_->state != State::opening; });
  return device_->state;
}

DeviceSoundOutput::ToneStart DeviceSoundOutput::lastToneStart() const {
  return {device_->tonesStarted, pointOf(device_->lastToneWritten), pointOf(device_->lastToneDue)};
}

}  // namespace zorabel
