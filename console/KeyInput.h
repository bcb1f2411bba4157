// KeyInput: the type-ahead buffer and the key services, pollKey, waitKey and pause.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/Host.h"

namespace zorabel {

// What one buffer entry reads as: the one- or two-byte key string, an empty string for a
// discarded code, or nothing at all for the Ctrl+Break marker (which is skipped).
std::optional<std::string> keyStringOf(BufferedKey key);

inline constexpr BufferedKey ctrlBreakMarker{0, 0};

// What shows the screen before the program starts to wait: the machine.
class ScreenPresenter {
 public:
  virtual void present() = 0;

 protected:
  ~ScreenPresenter() = default;
};

class KeyInput {
 public:
  // The PC's buffer holds 15 keys; a key typed into a full buffer is lost.
  static constexpr std::size_t bufferCapacity = 15;

  // `presenter`, when given, is called before the program starts to wait.
  KeyInput(Host& host, ScreenPresenter* presenter);

  // The oldest key typed and not yet taken, or the empty string at once.
  std::string pollKey();
  // Returns at the next key press made after the call; takes nothing out of the buffer.
  void waitKey();
  // As waitKey, but also returns after the given seconds (counted in clock ticks).
  void pause(std::int32_t seconds);
  // Lets time pass until `until`, storing the keys typed meanwhile (a busy wait on the PC).
  enum class Showing { screenFirst, asIs };
  void sleepUntil(Instant until, Showing showing = Showing::screenFirst);

  // The machine's own keyboard handling: a press's key goes into the buffer.
  void store(const KeyPress& press);
  std::size_t buffered() const { return count_; }

 private:
  void collectTyped();
  std::string takeOldestKey();
  Host& host_;
  ScreenPresenter* presenter_;
  // A ring, as the PC's buffer is: count_ keys from first_.
  std::array<BufferedKey, bufferCapacity + 1> buffer_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

// The clock tick count of a pause of `seconds` (18 per second plus one per fifth, rounded);
// 0 for no time limit.
std::int64_t pauseTicks(std::int32_t seconds);

}  // namespace zorabel
