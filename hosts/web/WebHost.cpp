#include "hosts/web/WebHost.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "console/Clock.h"
#include "console/PcTimer.h"
#include "console/RealText.h"
#include "hosts/events/EventJson.h"

namespace zorabel {

namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

// clang-format off
EM_JS(double, pageMilliseconds, (), { return performance.now(); });

EM_JS(double, localMillisecondsOfDay, (), {
  const d = new Date();
  return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 + d.getMilliseconds();
});

// Resolves after `ms` or at the next page event that wakes the reader, whichever is first.
EM_ASYNC_JS(void, waitForPageEvent, (double ms), {
  await new Promise(resolve => {
    const timer = setTimeout(resolve, ms);
    Module.zorabelWake = () => { clearTimeout(timer); resolve(); };
  });
  Module.zorabelWake = null;
});

EM_JS(void, wakeReader, (), { if (Module.zorabelWake) Module.zorabelWake(); });

EM_JS(void, drawPicture, (const std::uint8_t* rgba, int width, int height), {
  Module.zorabelDraw(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
});

EM_JS(void, recordEvent, (const char* line), { Module.zorabelEvents.push(UTF8ToString(line)); });

EM_JS(int, audioSampleRate, (), { return Module.zorabelAudio ? Module.zorabelAudio.sampleRate : 0; });

EM_JS(void, playSamples, (const std::int16_t* samples, int count, double startSample, int newRun, double delaySeconds), {
  Module.zorabelPlay(HEAP16.subarray(samples >> 1, (samples >> 1) + count), startSample, newRun, delaySeconds);
});

EM_JS(void, silenceAudio, (), { Module.zorabelSilence(); });

EM_JS(void, showEnded, (int ended), { Module.zorabelEnded(ended); });

EM_JS(void, showScreenText, (const char* screen, const char* spoken), {
  Module.zorabelText(UTF8ToString(screen), UTF8ToString(spoken));
});
// clang-format on

Instant fromMilliseconds(double ms) {
  return std::chrono::duration_cast<Instant>(Milliseconds(ms));
}

constexpr std::int64_t hundredthsPerDay = 8'640'000;
constexpr Instant queueLateness = std::chrono::milliseconds(20);

TimeOfDay timeOfDayFrom(std::int64_t hundredths) {
  hundredths %= hundredthsPerDay;
  return {static_cast<int>(hundredths / 360'000), static_cast<int>(hundredths / 6000 % 60),
          static_cast<int>(hundredths / 100 % 60), static_cast<int>(hundredths % 100)};
}

std::int64_t hundredthsOf(const TimeOfDay& t) {
  return ((t.hours * 60LL + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}

}  // namespace

WebHost::WebHost(WebOptions options)
    : options_(options), keyboard_(options.flags), started_(fromMilliseconds(pageMilliseconds())) {}

Instant WebHost::now() {
  return fromMilliseconds(pageMilliseconds()) - started_;
}

TimeOfDay WebHost::timeOfDay() {
  if (!options_.startTime)
    return timeOfDayFrom(static_cast<std::int64_t>(localMillisecondsOfDay() / 10));
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now()).count() / 10;
  return timeOfDayFrom(hundredthsOf(*options_.startTime) + elapsed);
}

void WebHost::beginRun() {
  keyboard_.setFlags(options_.flags);
  presses_.clear();
  restartRequested_ = false;
  ended_ = false;
  showEnded(0);
}

void WebHost::draw() {
  drawnPhase_ = blinkPhaseAt(std::chrono::duration_cast<std::chrono::microseconds>(now()));
  renderCells(shown_.cells, drawnPhase_, picture_);
  drawPicture(picture_.rgba.data(), pictureWidth, pictureHeight);
}

void WebHost::drawIfBlinkChanged() {
  if (blinking_ &&
      blinkPhaseAt(std::chrono::duration_cast<std::chrono::microseconds>(now())) != drawnPhase_)
    draw();
}

void WebHost::present(const Frame& frame) {
  shown_ = frame;
  blinking_ = anyCellBlinks(frame.cells);
  draw();
  speak();
}

// The canvas has no text: the page mirrors it for screen readers.
void WebHost::speak() {
  const std::string spoken = speech_.announce(shown_.cells);
  if (!spoken.empty())
    showScreenText(screenText(shown_.cells).c_str(), spoken.c_str());
}

void WebHost::keyDown(const WebKeyDown& down) {
  if (ended_) {
    if (down.code == "Enter" || down.code == "NumpadEnter")
      requestRestart();
    return;
  }
  presses_.push(keyboard_.keyDown(down));
  wakeReader();
}

void WebHost::requestRestart() {
  restartRequested_ = true;
  wakeReader();
}

// The next time the reader must look again: the deadline, the next blink, a tone to record.
std::optional<Instant> WebHost::nextWake(std::optional<Instant> deadline) const {
  std::optional<Instant> wake = deadline;
  const auto earlier = [&wake](Instant t) { wake = wake ? std::min(*wake, t) : t; };
  if (blinking_) {
    const auto since = std::chrono::duration_cast<std::chrono::microseconds>(
        fromMilliseconds(pageMilliseconds()) - started_);
    earlier(since + untilBlinkChange(since));
  }
  if (!unheardTones_.empty())
    earlier(unheardTones_.front().start);
  return wake;
}

std::optional<KeyPress> WebHost::nextKeyPress(std::optional<Instant> deadline, WaitReason why) {
  // A look at the keys typed so far lets no time pass, as in the replay: a queued tone is
  // written at the first wait that lets time pass.
  const bool onlyLooks = deadline && *deadline <= now();
  if (why == WaitReason::busy && !onlyLooks)
    recordStartedTones();
  if (why == WaitReason::keyPress)
    recordScreen(R"("event":"screen","at":"key")");
  if (why == WaitReason::pause)
    recordScreen(R"("event":"screen","at":"pause")");
  return presses_.next(deadline, *this);
}

void WebHost::collect() {
  if (restartRequested_)
    throw HostStop{HostStop::Reason::terminated};
}

// The page's key events arrive while the reader sleeps.
void WebHost::waitForInput(Instant, std::optional<Instant> until) {
  sleepUntil(until);
  recordStartedTones();
}

// Gives the page its turn until `wake` (none: for a long while) or its next event.
void WebHost::sleepUntil(std::optional<Instant> wake) {
  waitForPageEvent(wake ? std::max(0.0, Milliseconds(*wake - now()).count()) : 1e9);
  drawIfBlinkChanged();
}

void WebHost::startTone(const ToneRequest& tone) {
  // As the replay writes them: a tone that sounds at once at the call, one queued behind
  // another when it starts (after the screen of a wait that begins meanwhile). The wait for
  // the tone before may wake a little late, which starts the tone a little late.
  const bool queued = queueEnd_ && tone.start <= *queueEnd_ + queueLateness;
  queueEnd_ = tone.start + fineStepsDuration(tone.fineSteps);
  if (options_.recording == EventRecording::on) {
    unheardTones_.push_back(tone);
    if (!queued)
      recordStartedTones();
  }
  const int rate = audioSampleRate();
  if (rate == 0)
    return;  // no sound before the first key press: the page may not sound until then
  const bool newRun = !tones_ || !tones_->busy() || tones_->sampleRate() != rate;
  if (newRun)
    tones_.emplace(rate);
  const SamplePosition first = tones_->position();
  tones_->play(tone, first);
  // Rendered to the tone's last sample, so that the next tone of the run follows on.
  std::vector<std::int16_t> samples(static_cast<std::size_t>(tones_->samplesFor(tone.fineSteps)));
  tones_->render(samples);
  const double delay = std::max(0.0, std::chrono::duration<double>(tone.start - now()).count());
  playSamples(samples.data(), static_cast<int>(samples.size()), static_cast<double>(first),
              newRun ? 1 : 0, delay);
}

void WebHost::silence() {
  tones_.reset();
  queueEnd_.reset();
  silenceAudio();
}

void WebHost::finish(const Frame& frame) {
  present(frame);
  if (restartRequested_)
    return;
  unheardTones_.clear();
  recordScreen(R"("event":"exit","status":0)");
  ended_ = true;
  showEnded(1);
}

void WebHost::awaitRestart() {
  while (!restartRequested_)
    sleepUntil(nextWake(std::nullopt));
}

std::string WebHost::secondsText(Instant at) {
  const auto hundredthsBefore =
      std::chrono::duration_cast<std::chrono::milliseconds>(now() - at).count() / 10;
  const TimeOfDay then =
      timeOfDayFrom(hundredthsOf(timeOfDay()) - hundredthsBefore + hundredthsPerDay);
  return shortestText(secondsOfDay(then));
}

void WebHost::record(const std::string& line) {
  if (options_.recording == EventRecording::on)
    recordEvent(line.c_str());
}

void WebHost::recordScreen(std::string_view head) {
  if (options_.recording == EventRecording::off)
    return;
  record("{" + std::string(head) + ",\"time\":" + secondsText(now()) + "," +
         frameJson(shown_, keyboard_.flags()) + "}");
}

// A tone is written when it starts to sound, as the replay writes it.
void WebHost::recordStartedTones() {
  while (!unheardTones_.empty() && unheardTones_.front().start <= now()) {
    const ToneRequest& tone = unheardTones_.front();
    record(toneJson(secondsText(tone.start), tone));
    unheardTones_.pop_front();
  }
}

}  // namespace zorabel
