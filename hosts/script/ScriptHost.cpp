#include "hosts/script/ScriptHost.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>

#include "console/Clock.h"
#include "console/Cp437.h"
#include "console/PcTimer.h"

namespace zorabel {

namespace {

constexpr std::int64_t hundredthsPerDay = 8'640'000;

Instant secondsToInstant(double seconds) {
  return Instant{static_cast<std::int64_t>(std::llround(seconds * 1e9))};
}

std::string shortest(double value) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

std::string shortest(float value) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  out += '"';
}

std::string rowText(const CellRow& row) {
  std::string text;
  for (const Cell& cell : row)
    appendUtf8(text, cp437ToUnicode(cell.character));
  return text;
}

template <typename Field>
std::string rowHex(const CellRow& row, Field field) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  for (const Cell& cell : row) {
    const std::uint8_t byte = field(cell);
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

template <typename RowFormat>
std::string rowArray(const CellGrid& cells, RowFormat format) {
  std::string out = "[";
  for (std::size_t row = 0; row < cells.size(); ++row) {
    if (row > 0)
      out += ',';
    appendJsonString(out, format(cells[row]));
  }
  return out + "]";
}

}  // namespace

std::string frameJson(const Frame& frame, std::uint8_t flags) {
  std::string out;
  out += "\"cursor\":[" + std::to_string(frame.cursor.row) + "," +
         std::to_string(frame.cursor.column) + "]";
  out += ",\"viewport\":[" + std::to_string(frame.viewport.top) + "," +
         std::to_string(frame.viewport.bottom) + "]";
  out += ",\"flags\":" + std::to_string(flags);
  out += ",\"text\":" + rowArray(frame.cells, rowText);
  out += ",\"chars\":" + rowArray(frame.cells, [](const CellRow& row) {
           return rowHex(row, [](const Cell& cell) { return cell.character; });
         });
  out += ",\"attrs\":" + rowArray(frame.cells, [](const CellRow& row) {
           return rowHex(row, [](const Cell& cell) { return cell.attribute; });
         });
  return out;
}

ScriptHost::ScriptHost(ScriptOptions options, std::vector<ScriptStep> steps, std::ostream& events)
    : options_(options), steps_(std::move(steps)), events_(events), flags_(options.flags) {
  queueAheadKeys();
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

void ScriptHost::emitScreen(std::string_view head, ScriptEvent::Kind kind, const Frame& frame) {
  if (options_.keepHistory)
    history_.push_back({kind, secondsAt(now_), now_, frame, flags_, {}});
  if (!options_.writeJson)
    return;
  events_ << "{" << head << ",\"time\":" << shortest(secondsAt(now_)) << ","
          << frameJson(frame, flags_) << "}\n"
          << std::flush;
}

void ScriptHost::queueAheadKeys() {
  while (next_ < steps_.size() && steps_[next_].ahead) {
    if (steps_[next_].press)
      typedAhead_.push_back(*steps_[next_].press);
    flags_ ^= steps_[next_].togglesFlag;
    ++next_;
  }
}

std::optional<KeyPress> ScriptHost::takeNextStep() {
  const ScriptStep& step = steps_[next_];
  flags_ ^= step.togglesFlag;
  ++next_;
  nextAt_.reset();
  queueAheadKeys();
  return step.press;
}

std::optional<KeyPress> ScriptHost::nextKeyPress(std::optional<Instant> deadline, WaitReason why) {
  if (why == WaitReason::keyPress)
    emitScreen(R"("event":"screen","at":"key")", ScriptEvent::Kind::keyWait, shown_);
  if (why == WaitReason::pause)
    emitScreen(R"("event":"screen","at":"pause")", ScriptEvent::Kind::pauseWait, shown_);
  if (!typedAhead_.empty()) {
    const KeyPress press = typedAhead_.front();
    typedAhead_.pop_front();
    return press;
  }
  const bool blocking = !deadline || *deadline > now_;
  while (blocking && next_ < steps_.size()) {
    // A step's time counts from the moment the program first blocks after the step before.
    const ScriptStep& step = steps_[next_];
    if (!nextAt_) {
      nextAt_ = now_ + secondsToInstant(step.press ? options_.gapSeconds : step.seconds);
    }
    if (deadline && *nextAt_ > *deadline)
      break;
    now_ = *nextAt_;
    if (auto press = takeNextStep())
      return press;
  }
  if (deadline) {
    now_ = std::max(now_, *deadline);
    return std::nullopt;
  }
  stopped_ = true;
  throw HostStop{HostStop::Reason::scriptEnded};
}

void ScriptHost::startTone(const ToneRequest& tone) {
  const double seconds =
      static_cast<double>(tone.fineSteps) * periodsPerFineStep / static_cast<double>(timerHz);
  if (options_.keepHistory) {
    history_.push_back(
        {ScriptEvent::Kind::tone, secondsAt(tone.start), tone.start, {}, flags_, tone});
  }
  if (!options_.writeJson)
    return;
  events_ << "{\"event\":\"tone\",\"time\":" << shortest(secondsAt(tone.start))
          << ",\"hz\":" << tone.hz << ",\"ticks\":" << shortest(tone.ticks)
          << ",\"seconds\":" << shortest(seconds) << "}\n"
          << std::flush;
}

void ScriptHost::present(const Frame& frame) {
  shown_ = frame;
  if (options_.keepHistory) {
    history_.push_back({ScriptEvent::Kind::present, secondsAt(now_), now_, frame, flags_, {}});
  }
}

void ScriptHost::silence() {
  if (options_.keepHistory) {
    history_.push_back({ScriptEvent::Kind::silence, secondsAt(now_), now_, {}, flags_, {}});
  }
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
