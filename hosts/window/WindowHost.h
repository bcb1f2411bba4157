// WindowHost: the program in a window of its own: the renderer's picture and SDL's key events.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/Host.h"
#include "hosts/keys/KeyQueue.h"
#include "hosts/render/Renderer.h"
#include "hosts/render/Scaling.h"
#include "hosts/sound/SoundOutput.h"
#include "hosts/system/SystemClock.h"
#include "hosts/window/QuitOnSignal.h"
#include "hosts/window/SurfacePainter.h"
#include "hosts/window/WindowKeyboard.h"

union SDL_Event;

namespace zorabel {

// The window's first size: the largest whole multiple of the picture the display has room for.
std::pair<int, int> firstWindowSize(int usableWidth, int usableHeight, Scaling scaling);

inline constexpr const char* windowSdlLibrary = "libSDL2-2.0.so.0";
// The desktop entry's name without .desktop: the window's class and app id.
inline constexpr const char* desktopEntryName = "zorabel";

// A square icon of 8-bit red, green, blue and alpha, row by row from the top left.
struct WindowIcon {
  int size = 0;
  std::vector<std::uint8_t> rgba;
};

class WindowHost final : public Host, private KeySource {
 public:
  explicit WindowHost(Scaling scaling, std::string library = windowSdlLibrary);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Loads SDL, opens the video and the window; the reason when it cannot.
  std::optional<std::string> open();
  void useSound(std::unique_ptr<SoundOutput> sound) { sound_ = std::move(sound); }
  // The icon the window carries, for a task bar or a dock.
  void useIcon(WindowIcon icon);

  void present(const Frame& frame) override;
  std::optional<KeyPress> nextKeyPress(std::optional<Instant> deadline, WaitReason why) override;
  Instant now() override;
  TimeOfDay timeOfDay() override;
  void startTone(const ToneRequest& tone) override;
  void silence() override;
  std::uint8_t readKeyboardFlags() override;
  void writeKeyboardFlags(std::uint8_t flags) override;
  void finish(const Frame& frame) override;

  // When the latest picture reached the screen; for measuring.
  std::chrono::steady_clock::time_point lastPresented() const { return lastPresented_; }

  struct Video;

 private:
  void collect() override;
  bool catchUp(Instant at) override;
  std::optional<Instant> ownWake(Instant at) override;
  void waitForInput(Instant at, std::optional<Instant> until) override;
  int handleEvents();
  void handle(const SDL_Event& event);
  BlinkPhase phaseAt(Instant at) const;
  Instant nextBlinkChange(Instant at) const;
  void showCells(BlinkPhase phase);
  void toggleFullScreen();

  Scaling scaling_;
  std::unique_ptr<Video> video_;
  WindowIcon icon_;
  // The host filled the screen itself (no window manager would) and gives back this place.
  bool filledByHost_ = false;
  struct Place {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
  } windowed_;
  std::unique_ptr<SoundOutput> sound_;
  SystemClock clock_;
  std::chrono::steady_clock::time_point lastPresented_{};

  // SIGTERM and the like end the program as closing the window does.
  std::atomic<bool> quitAsked_{false};
  int wake_ = -1;  // an eventfd that ends the host's own wait
  // Every event the display had sent was read, and no request has been made since.
  bool displayRead_ = false;
  std::unique_ptr<QuitOnSignal> quitOnSignal_;
  WindowKeyboard keyboard_{0};
  Instant textDeadline_{};

  Frame frame_{};
  bool shownAny_ = false;
  bool repaintAll_ = true;
  CellGrid shownCells_{};
  BlinkPhase shownPhase_ = BlinkPhase::shown;
  bool blinking_ = false;
  Picture picture_;
  SurfacePainter painter_;
};

}  // namespace zorabel
