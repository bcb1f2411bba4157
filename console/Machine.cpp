#include "console/Machine.h"

#include <algorithm>
#include <chrono>

namespace zorabel {

namespace {

constexpr Instant busyPresentInterval = std::chrono::microseconds(16'667);

}  // namespace

Machine::Machine(Host& host)
    : host_(host),
      screen_([this] { host_.ringBell(); }),
      keys_(host, this),
      tone_(host, keys_),
      clock_(host) {}

[[gnu::hot]] void Machine::present() {
  if (screen_.revision() == presentedRevision_)
    return;
  host_.present(screen_.frame());
  screen_.markPresented();
  presentedRevision_ = screen_.revision();
  lastPresent_ = host_.now();
}

void Machine::yield(Instant slice) {
  const Instant until = host_.now() + slice;
  if (screen_.revision() != presentedRevision_) {
    // A change is shown as soon as the rate allows, never held back for the rest of a long
    // slice.
    const Instant allowed = lastPresent_ + busyPresentInterval;
    keys_.sleepUntil(std::min(until, allowed), KeyInput::Showing::asIs);
    if (host_.now() >= allowed)
      present();
  }
  keys_.sleepUntil(until, KeyInput::Showing::asIs);
}

void Machine::finish() {
  host_.silence();
  host_.finish(screen_.frame());
}

}  // namespace zorabel
