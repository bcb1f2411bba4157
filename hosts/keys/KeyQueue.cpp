#include "hosts/keys/KeyQueue.h"

#include <algorithm>

namespace zorabel {

std::optional<Instant> earliest(std::optional<Instant> a, std::optional<Instant> b) {
  if (!a)
    return b;
  if (!b)
    return a;
  return std::min(*a, *b);
}

void KeyQueue::push(const KeyPress& press) {
  if (presses_.size() < limit_)
    presses_.push_back(press);
}

std::optional<KeyPress> KeyQueue::pop() {
  if (presses_.empty())
    return std::nullopt;
  const KeyPress press = presses_.front();
  presses_.pop_front();
  return press;
}

std::optional<KeyPress> KeyQueue::next(std::optional<Instant> deadline, KeySource& source) {
  for (;;) {
    source.collect();
    if (auto press = pop())
      return press;
    const Instant at = source.now();
    if (source.catchUp(at))
      continue;
    if (deadline && at >= *deadline) {
      if (source.lookedPastDeadline(at, *deadline))
        continue;
      return std::nullopt;
    }
    source.waitForInput(at, earliest(deadline, source.ownWake(at)));
  }
}

}  // namespace zorabel
