// Machine: the console services of one run, over one host.
#pragma once

#include <cstdint>

#include "console/Clock.h"
#include "console/Host.h"
#include "console/KeyInput.h"
#include "console/TextScreen.h"
#include "console/Tone.h"

namespace zorabel {

class Machine final : private ScreenPresenter {
 public:
  explicit Machine(Host& host);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Host& host() { return host_; }
  TextScreen& screen() { return screen_; }
  KeyInput& keys() { return keys_; }
  Tone& tone() { return tone_; }
  Clock& clock() { return clock_; }

  std::uint8_t readKeyboardFlags() { return host_.readKeyboardFlags(); }
  void writeKeyboardFlags(std::uint8_t flags) { host_.writeKeyboardFlags(flags); }

  // Hands the screen to the host when it has changed since the last time.
  void present() override;
  // For busy loops: lets `slice` pass, showing a changed screen at most ~60 times a second
  // and, within a longer slice, as soon as that rate allows.
  void yield(Instant slice);
  // The end of the run: silence, and give the host back with the last screen on view.
  void finish();

 private:
  Host& host_;
  TextScreen screen_;
  KeyInput keys_;
  Tone tone_;
  Clock clock_;
  std::uint64_t presentedRevision_ = ~std::uint64_t{0};
  Instant lastPresent_{};
};

}  // namespace zorabel
