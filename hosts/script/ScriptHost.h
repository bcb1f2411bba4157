// ScriptHost: a headless machine whose keys come from a script and whose time is virtual.
// It records what a user would have seen and heard as JSON lines.
#pragma once

#include <deque>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/Host.h"
#include "hosts/script/ScriptKeys.h"

namespace zorabel {

// What the script host saw, kept for tests when asked for, in the order it saw it: a tone
// when it is handed over (its `at` is when it starts to sound).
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

// Each key step is pressed `gapSeconds` after the program begins a wait that a key press can
// end (a key wait or a pause), never during a busy wait; `wait:` steps add their time before
// the next key. Steps marked `ahead` are typed after the program has read the key before
// them. Tones are written when virtual time reaches their start.
class ScriptHost : public Host {
 public:
  ScriptHost(ScriptOptions options, std::vector<ScriptStep> steps, std::ostream& events);

  void present(const Frame& frame) override;
  std::optional<KeyPress> nextKeyPress(std::optional<Instant> deadline, WaitReason why) override;
  void keyRead() override;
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
  // The error (an errno value) of the first write to the event stream that failed, or 0.
  // The run is stopped at the next wait once a write has failed.
  int outputError() const { return outputError_; }
  const Frame& shown() const { return shown_; }
  const std::vector<ScriptEvent>& history() const { return history_; }

 private:
  TimeOfDay timeOfDayAt(Instant t) const;
  float secondsAt(Instant t) const;
  void record(ScriptEvent event);
  void writeLine(std::initializer_list<std::string_view> pieces);
  void emitScreen(std::string_view head, ScriptEvent::Kind kind, const Frame& frame);
  void emitTone(const ToneRequest& tone);
  void advanceTo(Instant t);
  void typeAhead(const ScriptStep& step);
  void typePendingAhead();
  std::optional<KeyPress> awaitStep(std::optional<Instant> deadline);
  std::optional<KeyPress> passBusyTime(std::optional<Instant> deadline);

  ScriptOptions options_;
  std::vector<ScriptStep> timeline_;                 // the keys and waits, in order
  std::vector<std::vector<ScriptStep>> aheadAfter_;  // per timeline step: typed after its read
  std::ostream& events_;
  std::size_t next_ = 0;
  std::optional<Instant> waitLeft_;        // what remains of a wait step a pause cut short
  std::optional<std::size_t> aheadOwner_;  // the pressed key whose read has not come yet
  std::deque<KeyPress> typedAhead_;
  std::deque<ToneRequest> queuedTones_;  // handed over, not yet sounding
  Instant now_{};
  Frame shown_{};
  std::uint8_t flags_;
  bool stopped_ = false;
  int outputError_ = 0;
  std::vector<ScriptEvent> history_;
};

}  // namespace zorabel
