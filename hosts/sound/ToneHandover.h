// ToneHandover: tones and cuts passed from the program's thread to the audio callback.
#pragma once

#include <chrono>
#include <mutex>
#include <vector>

#include "console/Host.h"

namespace zorabel {

using AudioClock = std::chrono::steady_clock;

class ToneHandover {
 public:
  struct Entry {
    enum class Kind { tone, silence };
    Kind kind = Kind::tone;
    ToneRequest tone;
    AudioClock::time_point asked;
  };

  ToneHandover() { waiting_.reserve(16); }

  void push(const ToneRequest& tone, AudioClock::time_point asked) {
    const std::lock_guard lock(mutex_);
    waiting_.push_back({Entry::Kind::tone, tone, asked});
  }

  // The tones still waiting here are dropped with the ones the callback holds.
  void silence(AudioClock::time_point asked) {
    const std::lock_guard lock(mutex_);
    waiting_.clear();
    waiting_.push_back({Entry::Kind::silence, {}, asked});
  }

  // Moves everything handed over since the last take into `out` (emptied first), in order.
  // Swapping the two vectors keeps the audio callback free of allocations.
  void takeInto(std::vector<Entry>& out) {
    out.clear();
    const std::lock_guard lock(mutex_);
    waiting_.swap(out);
  }

  bool empty() const {
    const std::lock_guard lock(mutex_);
    return waiting_.empty();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> waiting_;
};

}  // namespace zorabel
