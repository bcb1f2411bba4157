// WebHost: the machine in a web page: the renderer's picture in a canvas, the page's key
// events, tones into Web Audio. The program's blocking waits give the page its turn.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "console/Host.h"
#include "hosts/keys/KeyQueue.h"
#include "hosts/render/Renderer.h"
#include "hosts/sound/ToneGenerator.h"
#include "hosts/web/ScreenSpeech.h"
#include "hosts/web/WebKeyboard.h"

namespace zorabel {

// In the test mode the page records the events of the replay contract for a test to read.
enum class EventRecording { off, on };

struct WebOptions {
  EventRecording recording = EventRecording::off;
  std::optional<TimeOfDay> startTime;  // the page's clock otherwise
  std::uint8_t flags = 0;
};

class WebHost : public Host, private KeySource {
 public:
  explicit WebHost(WebOptions options);
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  void present(const Frame& frame) override;
  std::optional<KeyPress> nextKeyPress(std::optional<Instant> deadline, WaitReason why) override;
  Instant now() override;
  TimeOfDay timeOfDay() override;
  void startTone(const ToneRequest& tone) override;
  void silence() override;
  std::uint8_t readKeyboardFlags() override { return keyboard_.flags(); }
  void writeKeyboardFlags(std::uint8_t flags) override { keyboard_.setFlags(flags); }
  void finish(const Frame& frame) override;

  // From the page's event handlers.
  void keyDown(const WebKeyDown& down);
  void keyUp(std::string_view code) { keyboard_.keyUp(code); }
  void focusLost() { keyboard_.releaseAll(); }
  // A new book was opened, or the user asked to start again: the run ends at its next wait.
  void requestRestart();

  // After the end: waits until the user asks to start again.
  void awaitRestart();
  // Before a new run: the page's own state as at the first start.
  void beginRun();

 private:
  void draw();
  void speak();
  void drawIfBlinkChanged();
  std::optional<Instant> nextWake(std::optional<Instant> deadline) const;
  void sleepUntil(std::optional<Instant> wake);
  void collect() override;
  std::optional<Instant> ownWake(Instant) override { return nextWake(std::nullopt); }
  void waitForInput(Instant at, std::optional<Instant> until) override;
  void record(const std::string& line);
  void recordScreen(std::string_view head);
  void recordStartedTones();
  std::string secondsText(Instant at);

  WebOptions options_;
  WebKeyboard keyboard_;
  KeyQueue presses_;
  Frame shown_{};
  bool blinking_ = false;
  BlinkPhase drawnPhase_ = BlinkPhase::shown;
  Picture picture_;
  ScreenSpeech speech_;
  Instant started_{};
  std::optional<ToneGenerator> tones_;
  std::optional<Instant> queueEnd_;       // where the last tone handed over ends
  std::deque<ToneRequest> unheardTones_;  // handed over, not started yet (recorded then)
  bool restartRequested_ = false;
  bool ended_ = false;
};

}  // namespace zorabel
