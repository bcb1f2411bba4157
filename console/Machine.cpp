#include "console/Machine.h"

#include <chrono>

namespace zorabel {

namespace {

constexpr Instant busyPresentInterval = std::chrono::microseconds(16'667);

}  // namespace

Machine::Machine(Host& host)
    : host_(host),
      screen_([this] { host_.ringBell(); }),
      keys_(host, [this] { present(); }),
      tone_(host, keys_),
      clock_(host) {}

void Machine::present() {
  if (screen_.revision() == presentedRevision_)
    return;
  host_.present(screen_.frame());
  presentedRevision_ = screen_.revision();
  lastPresent_ = host_.now();
}

void Machine::yield(Instant slice) {
  const Instant now = host_.now();
  if (now - lastPresent_ >= busyPresentInterval)
    present();
  keys_.sleepUntil(now + slice, KeyInput::Showing::asIs);
}

void Machine::finish() {
  host_.silence();
  host_.finish(screen_.frame());
}

}  // namespace zorabel
