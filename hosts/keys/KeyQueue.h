// KeyQueue: the key presses a machine has taken in and not yet handed over, and the wait for
// the next one until a deadline. How a machine sleeps and takes input in is its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/Host.h"

namespace zorabel {

// The earlier of two times to wake at; none is never.
inline std::optional<Instant> earliest(std::optional<Instant> a, std::optional<Instant> b) {
  if (!a)
    return b;
  if (!b)
    return a;
  return std::min(*a, *b);
}

// What a machine does while the program waits for a key.
class KeySource {
 public:
  virtual ~KeySource() = default;

  virtual Instant now() = 0;
  // Before every look at the queue: takes in what has arrived without waiting. Throws
  // HostStop when the run must end.
  virtual void collect() {}
  // Work that fell due by `at`, done before the deadline is heeded. True when it may have
  // queued a press or changed what to wait for: the queue is looked at again.
  virtual bool catchUp(Instant /*at*/) { return false; }
  // When the machine must look again for reasons of its own (a blink, a key half typed).
  virtual std::optional<Instant> ownWake(Instant /*at*/) { return std::nullopt; }
  // Past the deadline, a machine that takes input in only while it waits may look once more,
  // so that keys typed already are not missed. True when it looked.
  virtual bool lookedPastDeadline(Instant /*at*/, Instant /*deadline*/) { return false; }
  // Sleeps until input comes or `until` passes (none: for ever), and takes the input in.
  virtual void waitForInput(Instant at, std::optional<Instant> until) = 0;
};

class KeyQueue {
 public:
  static constexpr std::size_t unlimited = SIZE_MAX;

  // Presses beyond `limit` are dropped: the rest of a flood is lost, not the keys before it.
  explicit KeyQueue(std::size_t limit = unlimited) : limit_(limit) {}

  void push(const KeyPress& press) {
    if (count_ == limit_)
      return;
    if (count_ == slots_.size())
      grow();
    slots_[(first_ + count_) & (slots_.size() - 1)] = press;
    ++count_;
  }
  std::optional<KeyPress> pop() {
    if (count_ == 0)
      return std::nullopt;
    const KeyPress press = slots_[first_];
    first_ = (first_ + 1) & (slots_.size() - 1);
    --count_;
    return press;
  }
  void clear() { first_ = count_ = 0; }
  bool empty() const { return count_ == 0; }

  // The oldest press, waiting on `source` for one; nothing once `deadline` has passed. A
  // deadline already past only collects presses that have already come; none waits for ever.
  std::optional<KeyPress> next(std::optional<Instant> deadline, KeySource& source);
  // The same for a machine of a final type that befriends the queue: its hooks are called
  // directly, and the whole wait is one function.
  template <typename Source>
  std::optional<KeyPress> nextFrom(std::optional<Instant> deadline, Source& source);

 private:
  void grow();

  std::vector<KeyPress> slots_;  // a ring of a power of two: count_ presses from first_
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  std::size_t limit_;
};

template <typename Source>
[[gnu::hot]] std::optional<KeyPress> KeyQueue::nextFrom(std::optional<Instant> deadline,
                                                        Source& source) {
  for (;;) {
    source.collect();
    if (auto press = pop())
      return press;
    const Instant at = source.now();
    if (source.catchUp(at)) [[unlikely]]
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
