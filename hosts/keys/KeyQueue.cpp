/*
 * Enlarges the full ring of waiting key presses and runs the wait through KeySource's virtual
 * hooks.
 */
#include "hosts/keys/KeyQueue.h"

#include <algorithm>
#include <utility>

namespace zorabel {

void KeyQueue::grow() {
  std::vector<KeyPress> slots(std::max<std::size_t>(16, 2 * slots_.size()));
  // Unrolls oldest first: with first_ 5 of 16, slot 5 moves to 0 and slot 4 to 15.
  for (std::size_t i = 0; i < count_; ++i)
    slots[i] = slots_[(first_ + i) & (slots_.size() - 1)];
  slots_ = std::move(slots);
  first_ = 0;
}

std::optional<KeyPress> KeyQueue::next(std::optional<Instant> deadline, KeySource& source) {
  return nextFrom(deadline, source);
}

}  // namespace zorabel
