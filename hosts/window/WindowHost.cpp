#include "hosts/window/WindowHost.h"

#include <SDL.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

#include "hosts/window/XlibDesktop.h"
#include "hosts/window/XlibWatch.h"

namespace zorabel {

namespace {

bool anyCellBlinksIn(const CellRow& row) {
  return std::any_of(row.begin(), row.end(),
                     [](const Cell& cell) { return cell.attribute >= 0x80; });
}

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
  decltype(&SDL_GetWindowPosition) getWindowPosition = nullptr;
  decltype(&SDL_SetWindowPosition) setWindowPosition = nullptr;
  decltype(&SDL_GetWindowSize) getWindowSize = nullptr;
  decltype(&SDL_SetWindowSize) setWindowSize = nullptr;
  decltype(&SDL_RaiseWindow) raiseWindow = nullptr;
  decltype(&SDL_GetWindowDisplayIndex) getWindowDisplayIndex = nullptr;
  decltype(&SDL_GetDisplayBounds) getDisplayBounds = nullptr;
  decltype(&SDL_CreateRGBSurfaceWithFormatFrom) createSurfaceFrom = nullptr;
  decltype(&SDL_SetWindowIcon) setWindowIcon = nullptr;
  decltype(&SDL_FreeSurface) freeSurface = nullptr;
  decltype(&SDL_GetWindowSurface) getWindowSurface = nullptr;
  decltype(&SDL_UpdateWindowSurface) updateWindowSurface = nullptr;
  decltype(&SDL_UpdateWindowSurfaceRects) updateWindowSurfaceRects = nullptr;
  decltype(&SDL_PollEvent) pollEvent = nullptr;
  decltype(&SDL_PumpEvents) pumpEvents = nullptr;
  decltype(&SDL_PeepEvents) peepEvents = nullptr;
  decltype(&SDL_WaitEventTimeout) waitEventTimeout = nullptr;
  decltype(&SDL_PushEvent) pushEvent = nullptr;
  decltype(&SDL_GetModState) getModState = nullptr;
  decltype(&SDL_StartTextInput) startTextInput = nullptr;
  decltype(&SDL_GetCurrentVideoDriver) getCurrentVideoDriver = nullptr;

  void* library = nullptr;
  SDL_Window* window = nullptr;
  // The X connection's socket, where the host waits for events itself (-1: SDL waits).
  int xSocket = -1;
  bool started = false;
  // Outlives SDL's display, which it closes last of all.
  std::unique_ptr<XlibWatch> xlib;

  bool load(const std::string& name);
  std::optional<std::string> openWindow(Scaling scaling);
  void showIcon(const WindowIcon& icon);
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
  bind("SDL_GetWindowPosition", getWindowPosition);
  bind("SDL_SetWindowPosition", setWindowPosition);
  bind("SDL_GetWindowSize", getWindowSize);
  bind("SDL_SetWindowSize", setWindowSize);
  bind("SDL_RaiseWindow", raiseWindow);
  bind("SDL_GetWindowDisplayIndex", getWindowDisplayIndex);
  bind("SDL_GetDisplayBounds", getDisplayBounds);
  bind("SDL_CreateRGBSurfaceWithFormatFrom", createSurfaceFrom);
  bind("SDL_SetWindowIcon", setWindowIcon);
  bind("SDL_FreeSurface", freeSurface);
  bind("SDL_GetWindowSurface", getWindowSurface);
  bind("SDL_UpdateWindowSurface", updateWindowSurface);
  bind("SDL_UpdateWindowSurfaceRects", updateWindowSurfaceRects);
  bind("SDL_PollEvent", pollEvent);
  bind("SDL_PumpEvents", pumpEvents);
  bind("SDL_PeepEvents", peepEvents);
  bind("SDL_WaitEventTimeout", waitEventTimeout);
  bind("SDL_PushEvent", pushEvent);
  bind("SDL_GetModState", getModState);
  bind("SDL_StartTextInput", startTextInput);
  bind("SDL_GetCurrentVideoDriver", getCurrentVideoDriver);
  if (!found) {
    dlclose(std::exchange(library, nullptr));
    getError = nullptr;
  }
  return found;
}

std::optional<std::string> WindowHost::Video::openWindow(Scaling scaling) {
  logSetOutputFunction(dropLogMessage, nullptr);
  setHint(SDL_HINT_APP_NAME, "ZORABEL");
  // The window's class on X and its app id on Wayland are the desktop entry's name, so that a
  // task bar finds the entry's icon and name for it. SDL reads them from the environment; a
  // user's own choice stays.
  setenv("SDL_VIDEO_X11_WMCLASS", desktopEntryName, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", desktopEntryName, 0);
  // A window on a display, never one nobody sees (SDL's offscreen and dummy drivers) that
  // would wait for keys for ever. SDL_VIDEODRIVER still chooses.
  setHint(SDL_HINT_VIDEODRIVER, std::getenv("WAYLAND_DISPLAY") ? "x11,wayland" : "x11");
  // SDL's own handlers would leave a waiting program asleep; the host watches the signals.
  setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Keep the desktop's compositor: the window is a reader, not a game.
  setHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // A reader leaves the screen saver to the desktop, as a terminal does; asking the desktop
  // to hold it off would also start a session bus connection at start-up.
  setHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The reader takes only keys, never composed text: without the locale's compose table
  // Xlib's input method opens in a millisecond instead of fourteen. A user's own stays. (On
  // Wayland the keyboard library would call the empty file an error, so only for X.)
  if (std::getenv("DISPLAY"))
    setenv("XCOMPOSEFILE", "/dev/null", 0);
  if (initSubSystem(SDL_INIT_VIDEO) != 0)
    return error();
  started = true;
  const char* driver = getCurrentVideoDriver();
  if (driver == nullptr || std::string_view(driver) != "x11") {
    xlib.reset();
  } else {
    // On X the host paints the window's own pixels, only the rows that changed; starting
    // OpenGL for them would take a hundred milliseconds and as many megabytes. (Wayland has
    // no such pixels: there SDL must draw them through a renderer. It reads this hint when
    // the window's pixels are first asked for.)
    setHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  SDL_Rect usable{0, 0, pictureWidth, pictureHeight};
  getDisplayUsableBounds(0, &usable);
  const auto [width, height] = firstWindowSize(usable.w, usable.h, scaling);
  window = createWindow("ZORABEL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window == nullptr)
    return error();
  setWindowMinimumSize(window, pictureWidth / 4, pictureHeight / 4);
  startTextInput();
  xSocket = xSocketOf(window, library);
  return std::nullopt;
}

// The icon a task bar shows for the window where the desktop has no entry's icon for it.
void WindowHost::Video::showIcon(const WindowIcon& icon) {
  if (window == nullptr || icon.size <= 0 ||
      icon.rgba.size() != static_cast<std::size_t>(icon.size) * icon.size * 4) {
    return;
  }
  // The bytes are red, green, blue, alpha in memory: SDL's ABGR8888 on a little-endian machine.
  SDL_Surface* surface = createSurfaceFrom(const_cast<std::uint8_t*>(icon.rgba.data()), icon.size,
                                           icon.size, 32, icon.size * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr)
    return;
  setWindowIcon(window, surface);
  freeSurface(surface);
}

void WindowHost::Video::close() {
  if (window != nullptr)
    destroyWindow(std::exchange(window, nullptr));
  if (started) {
    quitSubSystem(SDL_INIT_VIDEO);
    if (wasInit(SDL_INIT_EVERYTHING) == 0)
      quit();
    started = false;
  }
  xlib.reset();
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
  if (wake_ >= 0)
    close(wake_);
}

std::optional<std::string> WindowHost::open() {
  if (video_->library == nullptr)
    return "cannot load " + std::string(windowSdlLibrary);
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
    return "there is no display to open it on (DISPLAY is not set)";
  const auto askToQuit = [this] {
    quitAsked_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wake_, &one, sizeof one);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    video_->pushEvent(&quit);  // wakes SDL's wait
  };
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  quitOnSignal_ = std::make_unique<QuitOnSignal>(askToQuit);
  // Before SDL opens the display: its own error handler then hands errors on to these, and
  // they stay until the display is closed.
  if (std::getenv("DISPLAY")) {
    video_->xlib =
        std::make_unique<XlibWatch>(XlibWatch::Actions{askToQuit, [this] { sound_.reset(); }});
  }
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
  if (shownAny_ && !repaintAll_ && frame.cells == shownCells_ && phase == shownPhase_)
    return;  // nothing changed: nothing is drawn
  showCells(phase);
}

// Draws and paints the rows that changed (all of them after a resize) and hands just those to
// the display.
void WindowHost::showCells(BlinkPhase phase) {
  if (video_->window == nullptr)
    return;
  SDL_Surface* surface = video_->getWindowSurface(video_->window);
  if (surface == nullptr || surface->format->BytesPerPixel != 4)
    return;
  const PixelTarget target{static_cast<std::uint8_t*>(surface->pixels),
                           surface->w,
                           surface->h,
                           surface->pitch,
                           surface->format->Rshift,
                           surface->format->Gshift,
                           surface->format->Bshift};
  // Bands of neighbouring rows go to the display as one rectangle, one request.
  std::array<SDL_Rect, screenRows> changed{};
  int bands = 0;
  const auto add = [&](PaintedBand band) {
    if (band.height <= 0)
      return;
    SDL_Rect* last = bands > 0 ? &changed[static_cast<std::size_t>(bands - 1)] : nullptr;
    if (last != nullptr && last->y + last->h == band.top)
      last->h += band.height;
    else
      changed[static_cast<std::size_t>(bands++)] = {0, band.top, target.width, band.height};
  };
  if (!shownAny_ || repaintAll_) {
    renderCells(frame_.cells, phase, picture_);
    painter_.place(target, pictureRectangle(target.width, target.height, scaling_));
    add(painter_.paintAll(target, picture_));
  } else {
    for (int row = 0; row < screenRows; ++row) {
      const bool blinkChanged =
          phase != shownPhase_ && anyCellBlinksIn(frame_.cells[static_cast<std::size_t>(row)]);
      if (blinkChanged || frame_.cells[static_cast<std::size_t>(row)] !=
                              shownCells_[static_cast<std::size_t>(row)]) {
        renderRow(frame_.cells, row, phase, picture_);
        add(painter_.paintTextRow(target, picture_, row));
      }
    }
  }
  displayRead_ = false;  // the update waits for the display's reply, reading its events
  if (bands > 0)
    video_->updateWindowSurfaceRects(video_->window, changed.data(), bands);
  shownCells_ = frame_.cells;
  shownPhase_ = phase;
  shownAny_ = true;
  repaintAll_ = false;
  lastPresented_ = std::chrono::steady_clock::now();
}

void WindowHost::useIcon(WindowIcon icon) {
  icon_ = std::move(icon);
  video_->showIcon(icon_);
}

// A window manager makes the window full screen and gives its old size and place back. With
// none on an X display, asking would change nothing on the screen while SDL painted for the
// display's size, so the host moves and sizes the window itself, which X then does at once.
void WindowHost::toggleFullScreen() {
  SDL_Window* window = video_->window;
  displayRead_ = false;
  if (filledByHost_) {
    video_->setWindowSize(window, windowed_.w, windowed_.h);
    video_->setWindowPosition(window, windowed_.x, windowed_.y);
    filledByHost_ = false;
    return;
  }
  if ((video_->getWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    video_->setWindowFullscreen(window, 0);
    return;
  }
  const char* driver = video_->getCurrentVideoDriver();
  if (driver == nullptr || std::string_view(driver) != "x11" || windowManagerFillsScreen()) {
    video_->setWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  SDL_Rect display{};
  if (video_->getDisplayBounds(std::max(video_->getWindowDisplayIndex(window), 0), &display) != 0)
    return;
  video_->getWindowPosition(window, &windowed_.x, &windowed_.y);
  video_->getWindowSize(window, &windowed_.w, &windowed_.h);
  video_->setWindowPosition(window, display.x, display.y);
  video_->setWindowSize(window, display.w, display.h);
  video_->raiseWindow(window);
  filledByHost_ = true;
}

std::optional<KeyPress> WindowHost::nextKeyPress(std::optional<Instant> deadline, WaitReason) {
  return keyboard_.presses().next(deadline, *this);
}

bool WindowHost::catchUp(Instant at) {
  if (quitAsked_)
    throw HostStop{HostStop::Reason::terminated};
  if (keyboard_.waiting() && at >= textDeadline_) {
    keyboard_.giveUpWaiting();
    return true;
  }
  if (blinking_ && phaseAt(at) != shownPhase_) {
    showCells(phaseAt(at));
    return true;
  }
  return false;
}

std::optional<Instant> WindowHost::ownWake(Instant at) {
  std::optional<Instant> wake;
  if (keyboard_.waiting())
    wake = textDeadline_;
  if (blinking_)
    wake = earliest(wake, nextBlinkChange(at));
  return wake;
}

// Sleeps until an event comes or `until` (none: for ever); handles what came. On X the host
// sleeps on the connection itself: SDL's own wait sends the display a wake-up message of its
// own for every key and reads it back, a third of a key's requests.
void WindowHost::waitForInput(Instant at, std::optional<Instant> until) {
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
  if (video_->xSocket < 0) {
    SDL_Event event;
    if (video_->waitEventTimeout(&event, timeout) == 1)
      handle(event);
    return;
  }
  // Xlib may hold events it read while waiting for a reply since: those first.
  if (!displayRead_ && handleEvents() > 0)
    return;
  std::array<pollfd, 2> fds = {pollfd{video_->xSocket, POLLIN, 0}, pollfd{wake_, POLLIN, 0}};
  poll(fds.data(), wake_ >= 0 ? 2 : 1, timeout);
  if (fds[1].revents != 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(wake_, &count, sizeof count);
  }
  handleEvents();
}

// Between waits: the display is read again only when something came on its connection, or
// when a request since may have left events in Xlib's queue. Reading it costs SDL a score of
// system calls; looking at the socket costs one.
void WindowHost::collect() {
  if (video_->xSocket < 0 || !displayRead_) {
    handleEvents();
    return;
  }
  pollfd socket{video_->xSocket, POLLIN, 0};
  if (poll(&socket, 1, 0) != 0)
    handleEvents();
}

// Reads the display once, then handles every event that came.
int WindowHost::handleEvents() {
  if (video_->window == nullptr)
    return 0;
  video_->pumpEvents();
  displayRead_ = true;
  int handled = 0;
  SDL_Event event;
  while (video_->peepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    handle(event);
    ++handled;
  }
  return handled;
}

void WindowHost::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quitAsked_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        repaintAll_ = true;
        if (shownAny_)
          showCells(shownPhase_);
      } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED && shownAny_) {
        video_->updateWindowSurface(video_->window);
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
  return clock_.now();
}

TimeOfDay WindowHost::timeOfDay() {
  return SystemClock::timeOfDay();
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
