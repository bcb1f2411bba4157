#include "hosts/window/WindowHost.h"

#include <SDL.h>
#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <ctime>

namespace zorabel {

namespace {

// A key that types with the user's layout reports its text at once; an input method may take
// a moment longer. After this the key is taken to have typed nothing (a dead key).
constexpr Instant textGrace = std::chrono::milliseconds(50);
// Room left on the display for the window's frame and the desktop's panels.
constexpr int decorationRoom = 64;

void SDLCALL dropLogMessage(void*, int, SDL_LogPriority, const char*) {}

}  // namespace

// SDL's video functions, looked up by name when the window opens, so that a run in the
// terminal never maps the library.
struct WindowHost::Video {
  decltype(&SDL_SetHint) setHint = nullptr;
  decltype(&SDL_LogSetOutputFunction) logSetOutputFunction = nullptr;
  decltype(&SDL_GetError) getError = nullptr;
  decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
  decltype(&SDL_QuitSubSystem) quitSubSystem = nullptr;
  decltype(&SDL_WasInit) wasInit = nullptr;
  decltype(&SDL_Quit) quit = nullptr;
  decltype(&SDL_GetDisplayUsableBounds) getDisplayUsableBounds = nullptr;
  decltype(&SDL_CreateWindow) createWindow = nullptr;
  decltype(&SDL_DestroyWindow) destroyWindow = nullptr;
  decltype(&SDL_SetWindowMinimumSize) setWindowMinimumSize = nullptr;
  decltype(&SDL_GetWindowFlags) getWindowFlags = nullptr;
  decltype(&SDL_SetWindowFullscreen) setWindowFullscreen = nullptr;
  decltype(&SDL_CreateRenderer) createRenderer = nullptr;
  decltype(&SDL_DestroyRenderer) destroyRenderer = nullptr;
  decltype(&SDL_GetRendererOutputSize) getRendererOutputSize = nullptr;
  decltype(&SDL_CreateTexture) createTexture = nullptr;
  decltype(&SDL_DestroyTexture) destroyTexture = nullptr;
  decltype(&SDL_SetTextureScaleMode) setTextureScaleMode = nullptr;
  decltype(&SDL_UpdateTexture) updateTexture = nullptr;
  decltype(&SDL_SetRenderDrawColor) setRenderDrawColor = nullptr;
  decltype(&SDL_RenderClear) renderClear = nullptr;
  decltype(&SDL_RenderCopy) renderCopy = nullptr;
  decltype(&SDL_RenderPresent) renderPresent = nullptr;
  decltype(&SDL_PollEvent) pollEvent = nullptr;
  decltype(&SDL_WaitEventTimeout) waitEventTimeout = nullptr;
  decltype(&SDL_PushEvent) pushEvent = nullptr;
  decltype(&SDL_GetModState) getModState = nullptr;
  decltype(&SDL_StartTextInput) startTextInput = nullptr;

  void* library = nullptr;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  bool started = false;

  bool load(const std::string& name);
  std::optional<std::string> openWindow(Scaling scaling);
  std::string error() const { return getError ? getError() : "SDL is not there"; }
  void close();
};

bool WindowHost::Video::load(const std::string& name) {
  library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr)
    return false;
  bool found = true;
  const auto bind = [this, &found](const char* symbol, auto& function) {
    function =
        reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, symbol));
    found = found && function != nullptr;
  };
  bind("SDL_SetHint", setHint);
  bind("SDL_LogSetOutputFunction", logSetOutputFunction);
  bind("SDL_GetError", getError);
  bind("SDL_InitSubSystem", initSubSystem);
  bind("SDL_QuitSubSystem", quitSubSystem);
  bind("SDL_WasInit", wasInit);
  bind("SDL_Quit", quit);
  bind("SDL_GetDisplayUsableBounds", getDisplayUsableBounds);
  bind("SDL_CreateWindow", createWindow);
  bind("SDL_DestroyWindow", destroyWindow);
  bind("SDL_SetWindowMinimumSize", setWindowMinimumSize);
  bind("SDL_GetWindowFlags", getWindowFlags);
  bind("SDL_SetWindowFullscreen", setWindowFullscreen);
  bind("SDL_CreateRenderer", createRenderer);
  bind("SDL_DestroyRenderer", destroyRenderer);
  bind("SDL_GetRendererOutputSize", getRendererOutputSize);
  bind("SDL_CreateTexture", createTexture);
  bind("SDL_DestroyTexture", destroyTexture);
  bind("SDL_SetTextureScaleMode", setTextureScaleMode);
  bind("SDL_UpdateTexture", updateTexture);
  bind("SDL_SetRenderDrawColor", setRenderDrawColor);
  bind("SDL_RenderClear", renderClear);
  bind("SDL_RenderCopy", renderCopy);
  bind("SDL_RenderPresent", renderPresent);
  bind("SDL_PollEvent", pollEvent);
  bind("SDL_WaitEventTimeout", waitEventTimeout);
  bind("SDL_PushEvent", pushEvent);
  bind("SDL_GetModState", getModState);
  bind("SDL_StartTextInput", startTextInput);
  if (!found) {
    dlclose(std::exchange(library, nullptr));
    getError = nullptr;
  }
  return found;
}

std::optional<std::string> WindowHost::Video::openWindow(Scaling scaling) {
  logSetOutputFunction(dropLogMessage, nullptr);
  setHint(SDL_HINT_APP_NAME, "ZORABEL");
  // SDL's own handlers would leave a waiting program asleep; the host watches the signals.
  setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Keep the desktop's compositor: the window is a reader, not a game.
  setHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // A frame is drawn only when a key changed it, and drawing one on the processor takes a few
  // milliseconds; starting OpenGL would take a hundred and as many megabytes.
  setHint(SDL_HINT_RENDER_DRIVER, "software");
  setHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (initSubSystem(SDL_INIT_VIDEO) != 0)
    return error();
  started = true;
  SDL_Rect usable{0, 0, pictureWidth, pictureHeight};
  getDisplayUsableBounds(0, &usable);
  const auto [width, height] = firstWindowSize(usable.w, usable.h, scaling);
  window = createWindow("ZORABEL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window == nullptr)
    return error();
  setWindowMinimumSize(window, pictureWidth / 4, pictureHeight / 4);
  renderer = createRenderer(window, -1, 0);
  if (renderer == nullptr)
    return error();
  texture = createTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                          pictureWidth, pictureHeight);
  if (texture == nullptr)
    return error();
  // Whole multiples keep every pixel square and sharp; 4:3 stretches rows unevenly, which
  // smoothing hides.
  setTextureScaleMode(
      texture, scaling == Scaling::wholeMultiple ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  startTextInput();
  return std::nullopt;
}

void WindowHost::Video::close() {
  if (texture != nullptr)
    destroyTexture(std::exchange(texture, nullptr));
  if (renderer != nullptr)
    destroyRenderer(std::exchange(renderer, nullptr));
  if (window != nullptr)
    destroyWindow(std::exchange(window, nullptr));
  if (started) {
    quitSubSystem(SDL_INIT_VIDEO);
    if (wasInit(SDL_INIT_EVERYTHING) == 0)
      quit();
    started = false;
  }
}

std::pair<int, int> firstWindowSize(int usableWidth, int usableHeight, Scaling scaling) {
  const int shownHeight = scaling == Scaling::wholeMultiple ? pictureHeight : pictureWidth * 3 / 4;
  const int room = std::max(usableHeight - decorationRoom, 0);
  const int multiple = std::max(1, std::min(usableWidth / pictureWidth, room / shownHeight));
  return {pictureWidth * multiple, shownHeight * multiple};
}

WindowHost::WindowHost(Scaling scaling, std::string library)
    : scaling_(scaling), video_(std::make_unique<Video>()) {
  video_->load(library);
}

WindowHost::~WindowHost() {
  sound_.reset();
  quitOnSignal_.reset();
  video_->close();
  if (video_->library != nullptr)
    dlclose(video_->library);
}

std::optional<std::string> WindowHost::open() {
  if (video_->library == nullptr)
    return "cannot load " + std::string(windowSdlLibrary);
  quitOnSignal_ = std::make_unique<QuitOnSignal>([this] {
    quitAsked_ = true;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    video_->pushEvent(&quit);  // wakes the wait
  });
  if (auto failure = video_->openWindow(scaling_)) {
    video_->close();
    return failure;
  }
  const SDL_Keymod locks = video_->getModState();
  std::uint8_t flags = 0;
  if (locks & KMOD_NUM)
    flags |= keyboardFlag::numLock;
  if (locks & KMOD_CAPS)
    flags |= keyboardFlag::capsLock;
  if (locks & KMOD_SCROLL)
    flags |= keyboardFlag::scrollLock;
  keyboard_.setFlags(flags);
  handleEvents();
  return std::nullopt;
}

BlinkPhase WindowHost::phaseAt(Instant at) const {
  return blinkPhaseAt(std::chrono::duration_cast<std::chrono::microseconds>(at));
}

Instant WindowHost::nextBlinkChange(Instant at) const {
  const auto since = std::chrono::duration_cast<std::chrono::microseconds>(at);
  return since + untilBlinkChange(since);
}

void WindowHost::present(const Frame& frame) {
  frame_ = frame;
  blinking_ = anyCellBlinks(frame.cells);
  const BlinkPhase phase = blinking_ ? phaseAt(now()) : BlinkPhase::shown;
  if (shownAny_ && frame.cells == shownCells_ && phase == shownPhase_)
    return;  // nothing changed: nothing is drawn
  showCells(phase);
}

void WindowHost::showCells(BlinkPhase phase) {
  if (video_->texture == nullptr)
    return;
  renderCells(frame_.cells, phase, picture_);
  video_->updateTexture(video_->texture, nullptr, picture_.rgba.data(), pictureWidth * 4);
  shownCells_ = frame_.cells;
  shownPhase_ = phase;
  shownAny_ = true;
  draw();
}

void WindowHost::draw() {
  if (video_->renderer == nullptr || !shownAny_)
    return;
  int width = 0;
  int height = 0;
  video_->getRendererOutputSize(video_->renderer, &width, &height);
  const PictureRectangle place = pictureRectangle(width, height, scaling_);
  const SDL_Rect target{place.x, place.y, place.width, place.height};
  video_->setRenderDrawColor(video_->renderer, 0, 0, 0, 255);
  video_->renderClear(video_->renderer);
  video_->renderCopy(video_->renderer, video_->texture, nullptr, &target);
  video_->renderPresent(video_->renderer);
  lastPresented_ = std::chrono::steady_clock::now();
}

void WindowHost::toggleFullScreen() {
  const bool full = (video_->getWindowFlags(video_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  video_->setWindowFullscreen(video_->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

std::optional<KeyPress> WindowHost::nextKeyPress(std::optional<Instant> deadline, WaitReason) {
  for (;;) {
    handleEvents();
    if (auto press = keyboard_.takePress())
      return press;
    if (quitAsked_)
      throw HostStop{HostStop::Reason::terminated};
    const Instant at = now();
    if (keyboard_.waiting() && at >= textDeadline_) {
      keyboard_.giveUpWaiting();
      continue;
    }
    if (blinking_ && phaseAt(at) != shownPhase_) {
      showCells(phaseAt(at));
      continue;
    }
    if (deadline && at >= *deadline)
      return std::nullopt;
    std::optional<Instant> until = deadline;
    const auto earlier = [&until](Instant other) {
      until = std::min(until.value_or(Instant::max()), other);
    };
    if (keyboard_.waiting())
      earlier(textDeadline_);
    if (blinking_)
      earlier(nextBlinkChange(at));
    waitForEvent(at, until);
  }
}

// Sleeps in SDL until an event comes or `until` (none: for ever); handles the event.
void WindowHost::waitForEvent(Instant at, std::optional<Instant> until) {
  if (video_->window == nullptr) {
    if (!until)
      throw HostStop{HostStop::Reason::terminated};  // no window, no key will ever come
    return;
  }
  int timeout = -1;
  if (until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - at).count();
    timeout = static_cast<int>(std::clamp<std::int64_t>(left, 0, 24 * 3600 * 1000));
  }
  SDL_Event event;
  if (video_->waitEventTimeout(&event, timeout) == 1)
    handle(event);
}

void WindowHost::handleEvents() {
  if (video_->window == nullptr)
    return;
  SDL_Event event;
  while (video_->pollEvent(&event) == 1)
    handle(event);
}

void WindowHost::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quitAsked_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        draw();
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      // Alt+Enter is the window's: the PC discards its code, so the program never reads it.
      if (key.scancode == SDL_SCANCODE_RETURN && (key.mod & KMOD_ALT) != 0 &&
          (key.mod & KMOD_CTRL) == 0) {
        if (event.key.repeat == 0)
          toggleFullScreen();
        break;
      }
      keyboard_.keyDown({key.scancode, key.mod, key.sym});
      if (keyboard_.waiting())
        textDeadline_ = now() + textGrace;
      break;
    }
    case SDL_KEYUP:
      keyboard_.keyUp(event.key.keysym.mod);
      break;
    case SDL_TEXTINPUT:
      keyboard_.text(event.text.text);
      break;
    default:
      break;
  }
}

Instant WindowHost::now() {
  return std::chrono::duration_cast<Instant>(std::chrono::steady_clock::now() - started_);
}

TimeOfDay WindowHost::timeOfDay() {
  timespec wall{};
  clock_gettime(CLOCK_REALTIME, &wall);
  std::tm local{};
  localtime_r(&wall.tv_sec, &local);
  return {local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
          static_cast<int>(wall.tv_nsec / 10'000'000)};
}

void WindowHost::startTone(const ToneRequest& tone) {
  if (sound_)
    sound_->play(tone);
}

void WindowHost::silence() {
  if (sound_)
    sound_->silence();
}

std::uint8_t WindowHost::readKeyboardFlags() {
  return keyboard_.flags();
}

void WindowHost::writeKeyboardFlags(std::uint8_t flags) {
  keyboard_.setFlags(flags);
}

// The window closes with the program: its last screen was on view for as long as the
// program showed it (the notice's count, the error trap's pause).
void WindowHost::finish(const Frame& frame) {
  present(frame);
}

}  // namespace zorabel
