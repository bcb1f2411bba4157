// ScriptHost: a headless machine whose keys come from a script and whose time is virtual.
// It records what a user would have seen and heard as JSON lines.
#pragma once

#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/Host.h"
#include "hosts/script/ScriptKeys.h"

namespace zorabel {

// What the script host saw, kept for tests when asked for.
struct ScriptEvent {
  enum class Kind { keyWait, pauseWait, tone, silence, present, exit, stopped };
  Kind kind;
  float time = 0;  // time of day, seconds
  Instant at{};    // the host's own clock
  Frame frame{};
  std::uint8_t flags = 0;
  ToneRequest tone{};
};

struct ScriptOptions {
  TimeOfDay startTime{12, 0, 0, 0};
  std::uint8_t flags = 0;
  double gapSeconds = 0.1;
  bool interactive = true;
  bool keepHistory = false;
  bool writeJson = true;
};

class ScriptHost : public Host {
 public:
  ScriptHost(ScriptOptions options, std::vector<ScriptStep> steps, std::ostream& events);

  void present(const Frame& frame) override;
  std::optional<KeyPress> nextKeyPress(std::optional<Instant> deadline, WaitReason why) override;
  Instant now() override { return now_; }
  TimeOfDay timeOfDay() override { return timeOfDayAt(now_); }
  void startTone(const ToneRequest& tone) override;
  void silence() override;
  std::uint8_t readKeyboardFlags() override { return flags_; }
  void writeKeyboardFlags(std::uint8_t flags) override { flags_ = flags; }
  bool interactive() override { return options_.interactive; }
  void finish(const Frame& frame) override;

  // True when the run ended because the script ran out while the program waited for a key.
  bool stopped() const { return stopped_; }
  const Frame& shown() const { return shown_; }
  const std::vector<ScriptEvent>& history() const { return history_; }

 private:
  TimeOfDay timeOfDayAt(Instant t) const;
  float secondsAt(Instant t) const;
  void emitScreen(std::string_view head, ScriptEvent::Kind kind, const Frame& frame);
  std::optional<KeyPress> takeNextStep();
  void queueAheadKeys();

  ScriptOptions options_;
  std::vector<ScriptStep> steps_;
  std::ostream& events_;
  std::size_t next_ = 0;
  std::optional<Instant> nextAt_;  // when the next step happens, once the program blocks
  std::deque<KeyPress> typedAhead_;
  Instant now_{};
  Frame shown_{};
  std::uint8_t flags_;
  bool stopped_ = false;
  std::vector<ScriptEvent> history_;
};

// Renders a frame's fields as the JSON members the replay prints (no braces).
std::string frameJson(const Frame& frame, std::uint8_t flags);

}  // namespace zorabel
