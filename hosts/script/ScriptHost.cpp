#include "hosts/script/ScriptHost.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>

#include "console/Clock.h"
#include "console/Cp437.h"
#include "console/PcTimer.h"
#include "console/RealText.h"
#include "hosts/events/EventJson.h"

namespace zorabel {

namespace {

constexpr std::int64_t hundredthsPerDay = 8'640'000;

Instant secondsToInstant(double seconds) {
  return Instant{static_cast<std::int64_t>(std::llround(seconds * 1e9))};
}

}  // namespace

ScriptHost::ScriptHost(ScriptOptions options, std::vector<ScriptStep> steps, std::ostream& events)
    : options_(options), events_(events), flags_(options.flags) {
  std::vector<ScriptStep> beforeStart;
  for (ScriptStep& step : steps) {
    if (!step.ahead) {
      timeline_.push_back(std::move(step));
      aheadAfter_.emplace_back();
      continue;
    }
    // Type-ahead belongs to the last key before it; with none, it is typed before the start.
    std::size_t owner = timeline_.size();
    while (owner > 0 && !timeline_[owner - 1].press)
      --owner;
    (owner == 0 ? beforeStart : aheadAfter_[owner - 1]).push_back(std::move(step));
  }
  for (const ScriptStep& step : beforeStart)
    typeAhead(step);
}

TimeOfDay ScriptHost::timeOfDayAt(Instant t) const {
  const TimeOfDay& start = options_.startTime;
  const std::int64_t startHundredths =
      ((start.hours * 60LL + start.minutes) * 60 + start.seconds) * 100 + start.hundredths;
  const std::int64_t hundredths = (startHundredths + t.count() / 10'000'000) % hundredthsPerDay;
  return {static_cast<int>(hundredths / 360'000), static_cast<int>(hundredths / 6000 % 60),
          static_cast<int>(hundredths / 100 % 60), static_cast<int>(hundredths % 100)};
}

float ScriptHost::secondsAt(Instant t) const {
  return secondsOfDay(timeOfDayAt(t));
}

void ScriptHost::record(ScriptEvent event) {
  if (options_.keepHistory)
    history_.push_back(std::move(event));
}

void ScriptHost::writeLine(std::initializer_list<std::string_view> pieces) {
  if (!options_.writeJson || outputError_ != 0)
    return;
  // Flushed line by line, so a reader of a pipe sees each event as it happens.
  errno = 0;
  for (const std::string_view piece : pieces)
    events_ << piece;
  events_ << '\n' << std::flush;
  if (!events_)
    outputError_ = errno != 0 ? errno : EIO;
}

void ScriptHost::emitScreen(std::string_view head, ScriptEvent::Kind kind, const Frame& frame) {
  record({kind, secondsAt(now_), now_, frame, flags_, {}});
  if (options_.writeJson) {
    writeLine({"{", head, ",\"time\":", shortestText(secondsAt(now_)), ",",
               frameJson(frame, flags_), "}"});
  }
}

void ScriptHost::emitTone(const ToneRequest& tone) {
  if (options_.writeJson)
    writeLine({toneJson(shortestText(secondsAt(tone.start)), tone)});
}

// Virtual time moves on; the tones that start on the way are heard in their turn.
void ScriptHost::advanceTo(Instant t) {
  now_ = std::max(now_, t);
  while (!queuedTones_.empty() && queuedTones_.front().start <= now_) {
    emitTone(queuedTones_.front());
    queuedTones_.pop_front();
  }
}

void ScriptHost::typeAhead(const ScriptStep& step) {
  if (step.press)
    typedAhead_.push_back(*step.press);
  flags_ ^= step.togglesFlag;
}

void ScriptHost::typePendingAhead() {
  if (!aheadOwner_)
    return;
  for (const ScriptStep& step : aheadAfter_[*aheadOwner_])
    typeAhead(step);
  aheadOwner_.reset();
}

void ScriptHost::keyRead() {
  typePendingAhead();
}

// A wait that a key press ends: the next key comes `gapSeconds` after it begins, behind the
// time of any wait steps before it.
std::optional<KeyPress> ScriptHost::awaitStep(std::optional<Instant> deadline) {
  // Type-ahead whose read never came (the wait followed the key at once) is typed now.
  typePendingAhead();
  while (next_ < timeline_.size()) {
    const ScriptStep& step = timeline_[next_];
    const Instant length = step.press ? secondsToInstant(options_.gapSeconds)
                                      : waitLeft_.value_or(secondsToInstant(step.seconds));
    const Instant due = now_ + length;
    if (deadline && due > *deadline) {
      if (!step.press)
        waitLeft_ = due - std::max(now_, *deadline);
      advanceTo(*deadline);
      return std::nullopt;
    }
    advanceTo(due);
    waitLeft_.reset();
    ++next_;
    if (step.press) {
      flags_ ^= step.togglesFlag;
      aheadOwner_ = next_ - 1;
      return step.press;
    }
  }
  if (deadline) {
    advanceTo(*deadline);
    return std::nullopt;
  }
  // The keys have run out: the tones already handed over still sound, then the run stops.
  if (!queuedTones_.empty())
    advanceTo(queuedTones_.back().start);
  stopped_ = true;
  throw HostStop{HostStop::Reason::scriptEnded};
}

// A wait that no key press ends (a tone waiting its turn, a count): time passes, and only
// keys already typed ahead arrive.
std::optional<KeyPress> ScriptHost::passBusyTime(std::optional<Instant> deadline) {
  if (!typedAhead_.empty()) {
    const KeyPress press = typedAhead_.front();
    typedAhead_.pop_front();
    return press;
  }
  if (!deadline)
    return awaitStep(deadline);  // a wait for ever: only a key could end it
  advanceTo(*deadline);
  return std::nullopt;
}

std::optional<KeyPress> ScriptHost::nextKeyPress(std::optional<Instant> deadline, WaitReason why) {
  if (why == WaitReason::busy)
    return passBusyTime(deadline);
  if (why == WaitReason::keyPress)
    emitScreen(R"("event":"screen","at":"key")", ScriptEvent::Kind::keyWait, shown_);
  if (why == WaitReason::pause)
    emitScreen(R"("event":"screen","at":"pause")", ScriptEvent::Kind::pauseWait, shown_);
  if (outputError_ != 0)
    throw HostStop{HostStop::Reason::terminated};
  return awaitStep(deadline);
}

void ScriptHost::startTone(const ToneRequest& tone) {
  record({ScriptEvent::Kind::tone, secondsAt(tone.start), tone.start, {}, flags_, tone});
  if (tone.start <= now_ && queuedTones_.empty()) {
    emitTone(tone);
  } else {
    queuedTones_.push_back(tone);
  }
}

void ScriptHost::present(const Frame& frame) {
  shown_ = frame;
  record({ScriptEvent::Kind::present, secondsAt(now_), now_, frame, flags_, {}});
}

void ScriptHost::silence() {
  // Tones still waiting their turn never sound.
  queuedTones_.clear();
  record({ScriptEvent::Kind::silence, secondsAt(now_), now_, {}, flags_, {}});
}

void ScriptHost::finish(const Frame& frame) {
  shown_ = frame;
  if (stopped_) {
    emitScreen(R"("event":"stopped")", ScriptEvent::Kind::stopped, frame);
  } else {
    emitScreen(R"("event":"exit","status":0)", ScriptEvent::Kind::exit, frame);
  }
}

}  // namespace zorabel
