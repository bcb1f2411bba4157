// Host: the one interface between the console services and a real (or scripted) machine.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "console/Cell.h"

namespace zorabel {

// Monotonic time since the host started.
using Instant = std::chrono::nanoseconds;

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// One entry of the type-ahead buffer, as the PC keyboard stores it: the character code
// (0, or 224 / 240 for an enhanced-keyboard key, marks an extended key) and the scan code.
// Ctrl+Break stores character 0 with scan code 0.
struct BufferedKey {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const BufferedKey&, const BufferedKey&) = default;
};

// One key-down event. Shift, Ctrl, Alt and the lock keys press without a buffer entry.
struct KeyPress {
  std::optional<BufferedKey> key;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// One tone, sounded after every tone handed over before it, without gap or overlap.
struct ToneRequest {
  int hz = 0;                   // as asked; 0 is a rest of the same length
  int divisor = 0;              // PC timer divisor: square wave at 1193182 / divisor Hz
  float ticks = 0;              // duration as asked, in clock ticks
  std::uint32_t fineSteps = 0;  // what sounds: 1/32 clock tick each
  Instant start{};              // when it starts to sound
};

// Why the program is about to wait; a scripted host records screens at key and pause waits.
enum class WaitReason { keyPress, pause, busy };

// Thrown by a host when the program must end from outside (a signal, the script ran out).
struct HostStop {
  enum class Reason { terminated, hangUp, scriptEnded };
  Reason reason;
};

class Host {
 public:
  virtual ~Host() = default;

  // Shows the cells and the cursor position (the cursor stays hidden while running). The
  // frame is the machine's own and outlives the host's use of it: a host may show it again
  // (after a resize) without keeping a copy.
  virtual void present(const Frame& frame) = 0;

  // The next key press, or nothing once `deadline` has passed. A deadline of now() only
  // collects presses that have already happened. No deadline waits for ever.
  virtual std::optional<KeyPress> nextKeyPress(std::optional<Instant> deadline, WaitReason why) = 0;
  // The program has just read its keyboard buffer once (pollKey). A scripted host types
  // the keys it means to arrive while the program is busy from this moment on.
  virtual void keyRead() {}

  virtual Instant now() = 0;
  virtual TimeOfDay timeOfDay() = 0;

  virtual void startTone(const ToneRequest& tone) = 0;
  // Cuts off the sounding tone and drops those queued behind it.
  virtual void silence() = 0;

  // The console bell (character 7 written to the screen).
  virtual void ringBell() {}

  virtual std::uint8_t readKeyboardFlags() = 0;
  virtual void writeKeyboardFlags(std::uint8_t flags) = 0;

  // False when keyboard input or screen output is redirected away from a console.
  virtual bool interactive() { return true; }

  // The program has ended: give back everything taken, leave `frame` on view and show the
  // cursor at its position.
  virtual void finish(const Frame& frame) = 0;
};

}  // namespace zorabel
