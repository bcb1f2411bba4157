// The real zorabel in a window on an X server of its own (Xvfb), keys from xdotool, the
// window's pixels from xwd, compared with the renderer's pixels for the same screens.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/BrowserRun.h"
#include "harness/XConnection.h"
#include "harness/Xvfb.h"
#include "hosts/render/Renderer.h"
#include "tests/support/BuiltPrograms.h"

namespace zorabel {
namespace {

using testing::capture;
using testing::onPath;
using testing::spawn;
using testing::Xvfb;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long a window, a picture or an exit may take: a fraction of a second here, seconds on a
// loaded machine. Only what never comes waits this long.
constexpr auto patience = 30s;

using testing::programPath;
using testing::sampleBook;

// An XWD dump of a 24- or 32-bit window as RGB.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

int shiftOf(std::uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

std::optional<Screenshot> parseXwd(const std::string& bytes) {
  if (bytes.size() < 100)
    return std::nullopt;
  const auto field = [&bytes](int index) {
    return bigEndian(bytes, static_cast<std::size_t>(index) * 4);
  };
  const std::uint32_t headerSize = field(0);
  const std::uint32_t byteOrder = field(7);
  const std::uint32_t bitsPerPixel = field(11);
  const std::uint32_t bytesPerLine = field(12);
  const std::uint32_t masks[3] = {field(14), field(15), field(16)};
  const std::uint32_t colours = field(19);
  Screenshot shot;
  shot.width = static_cast<int>(field(4));
  shot.height = static_cast<int>(field(5));
  const std::size_t data = headerSize + colours * 12;
  if (bitsPerPixel != 32 || bytes.size() < data + bytesPerLine * shot.height)
    return std::nullopt;
  shot.rgb.resize(static_cast<std::size_t>(shot.width * shot.height * 3));
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const std::size_t at = data + y * bytesPerLine + x * 4;
      std::uint32_t pixel = 0;
      for (std::size_t i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[at + (byteOrder == 0 ? 3 - i : i)]);
        pixel = pixel << 8 | byte;
      }
      for (int c = 0; c < 3; ++c) {
        shot.rgb[static_cast<std::size_t>((y * shot.width + x) * 3 + c)] =
            static_cast<std::uint8_t>((pixel & masks[c]) >> shiftOf(masks[c]));
      }
    }
  }
  return shot;
}

// How many window pixels differ from what the renderer draws for `frame`, shown `multiple`
// times its size in the middle of the window with a black border (all of them when the
// window has another size).
int differingPixels(const Screenshot& shot, const Frame& frame, int windowWidth, int windowHeight,
                    int multiple) {
  if (shot.width != windowWidth || shot.height != windowHeight)
    return windowWidth * windowHeight;
  Picture picture;
  renderCells(frame.cells, BlinkPhase::shown, picture);
  const int left = (windowWidth - pictureWidth * multiple) / 2;
  const int top = (windowHeight - pictureHeight * multiple) / 2;
  int differing = 0;
  for (int y = 0; y < windowHeight; ++y) {
    for (int x = 0; x < windowWidth; ++x) {
      const int px = (x - left) / multiple;
      const int py = (y - top) / multiple;
      const bool inside = x >= left && y >= top && px < pictureWidth && py < pictureHeight;
      const std::uint8_t* shown = &shot.rgb[static_cast<std::size_t>((y * windowWidth + x) * 3)];
      for (int c = 0; c < 3; ++c) {
        const std::uint8_t wanted =
            inside ? picture.rgba[static_cast<std::size_t>((py * pictureWidth + px) * 4 + c)] : 0;
        if (shown[c] != wanted) {
          ++differing;
          break;
        }
      }
    }
  }
  return differing;
}

class ZorabelInWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new Xvfb; }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (!fs::exists(programPath()) || !fs::exists(sampleBook()))
      GTEST_SKIP() << "needs " << programPath() << " and " << sampleBook();
    if (!onPath("xdotool") || !onPath("xwd"))
      GTEST_SKIP() << "needs xdotool and xwd (Debian xdotool, x11-apps)";
    if (server_->display().empty())
      GTEST_SKIP() << "no X server: Xvfb (Debian xvfb) did not start";
    x_ = std::make_unique<testing::XConnection>(server_->display());
    if (!x_->connected())
      GTEST_SKIP() << "cannot connect to Xvfb on " << server_->display();
    display_ = server_->display();
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  std::vector<std::string> environment() const {
    // No sound device, whatever this machine has.
    return {"DISPLAY=" + display_, "SDL_AUDIODRIVER=zorabel-no-such-driver"};
  }

  void withBook() { fs::copy_file(sampleBook(), directory_.path() / "tomarind.rnd"); }

  static Frame startUpScreen() {
    testing::TempDirectory scripted;
    fs::copy_file(sampleBook(), scripted.path() / "tomarind.rnd");
    return runBrowserScript(scripted.path(), {}).keyScreens().at(0);
  }

  // Starts zorabel --window and waits for its window.
  void start() { start({programPath().string(), "--window"}, directory_.path()); }

  // Starts `command` in `directory` and waits for a window titled ZORABEL.
  void start(const std::vector<std::string>& command, const fs::path& directory) {
    const int errors =
        open(errorOutputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = spawn(command, environment(), directory, -1, -1, errors);
    close(errors);
    const auto end = Clock::now() + patience;
    while (Clock::now() < end && window_.empty()) {
      const std::string found =
          capture({"xdotool", "search", "--name", "^ZORABEL$"}, environment());
      window_ = found.substr(0, found.find('\n'));
      if (window_.empty())
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_FALSE(window_.empty()) << "no window titled ZORABEL appeared";
  }

  std::optional<Screenshot> screenshot() {
    return parseXwd(capture({"xwd", "-silent", "-id", window_}, environment()));
  }

  // Waits until the window shows `frame` exactly; the pixels that differ at the end.
  int awaitPicture(const Frame& frame, int windowWidth = pictureWidth,
                   int windowHeight = pictureHeight, int multiple = 1) {
    int differing = windowWidth * windowHeight;
    const auto end = Clock::now() + patience;
    while (Clock::now() < end) {
      if (const auto shot = screenshot())
        differing = differingPixels(*shot, frame, windowWidth, windowHeight, multiple);
      if (differing == 0)
        break;
      std::this_thread::sleep_for(30ms);
    }
    return differing;
  }

  void key(const std::string& name) { capture({"xdotool", "key", name}, environment()); }

  // Where the window is on the screen and how large: "X Y WIDTH HEIGHT".
  std::string placeAndSize() {
    std::istringstream shell(
        capture({"xdotool", "getwindowgeometry", "--shell", window_}, environment()));
    std::map<std::string, std::string> fields;
    for (std::string line; std::getline(shell, line);) {
      const std::size_t equals = line.find('=');
      if (equals != std::string::npos)
        fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return fields["X"] + " " + fields["Y"] + " " + fields["WIDTH"] + " " + fields["HEIGHT"];
  }

  // Alt+Enter fills the server's screen of 1500x860, twice the picture with a border of 30
  // pixels, exact; a second one gives the window back at its old place and size.
  void expectFullScreenAndBack(const Frame& frame) {
    ASSERT_EQ(awaitPicture(frame), 0) << "the window at " << placeAndSize() << ", screenshot "
                                      << (screenshot() ? "taken" : "refused") << "\n"
                                      << capture({"xwininfo", "-id", window_}, environment());
    const std::string windowed = placeAndSize();
    key("alt+Return");
    EXPECT_EQ(awaitPicture(frame, 1500, 860, 2), 0) << "the whole screen, letterboxed";
    EXPECT_EQ(placeAndSize(), "0 0 1500 860");
    key("alt+Return");
    EXPECT_EQ(awaitPicture(frame), 0) << "the window at its own size again";
    EXPECT_EQ(placeAndSize(), windowed);
  }

  // The value of an X property of the window as xprop prints it, after "NAME(TYPE) = ".
  std::string property(const std::string& name) {
    const std::string line = capture({"xprop", "-id", window_, name}, environment());
    const std::size_t equals = line.find(" = ");
    return equals == std::string::npos ? "" : line.substr(equals + 3, line.find('\n') - equals - 3);
  }

  // The exit status once the program has ended, waiting at most `limit`.
  std::optional<int> exitStatusWithin(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

  fs::path errorOutputPath() const { return logs_.path() / "stderr"; }
  std::string errorOutput() const {
    std::ifstream file(errorOutputPath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  static Xvfb* server_;
  std::string display_;
  testing::TempDirectory directory_;
  testing::TempDirectory logs_;
  std::unique_ptr<testing::XConnection> x_;
  pid_t pid_ = -1;
  std::string window_;
};

Xvfb* ZorabelInWindow::server_ = nullptr;

TEST_F(ZorabelInWindow, ShowsTheStartUpScreenAndAPageExactlyAndClosingEndsIt) {
  withBook();
  testing::TempDirectory scripted;
  fs::copy_file(sampleBook(), scripted.path() / "tomarind.rnd");
  const auto screens = runBrowserScript(scripted.path(), {"down", "enter"}).keyScreens();
  ASSERT_EQ(screens.size(), 3u);

  start();
  ASSERT_FALSE(window_.empty());
  EXPECT_EQ(awaitPicture(screens[0]), 0) << "the start-up screen";
  key("Down");
  key("Return");
  EXPECT_EQ(awaitPicture(screens[2]), 0) << "the first page of the section";

  x_->askToClose(std::stoul(window_));
  EXPECT_EQ(exitStatusWithin(patience), 0) << "closing the window ends the program";
}

TEST_F(ZorabelInWindow, ResizedItShowsWholeMultiplesLetterboxedInBlack) {
  withBook();
  testing::TempDirectory scripted;
  fs::copy_file(sampleBook(), scripted.path() / "tomarind.rnd");
  const auto screens = runBrowserScript(scripted.path(), {}).keyScreens();
  ASSERT_FALSE(screens.empty());

  start();
  ASSERT_FALSE(window_.empty());
  ASSERT_EQ(awaitPicture(screens[0]), 0);
  // Room for it on the server's screen of 1500x860, which opens it at its own size.
  capture({"xdotool", "windowmove", window_, "0", "0"}, environment());
  capture({"xdotool", "windowsize", window_, "1460", "830"}, environment());
  EXPECT_EQ(awaitPicture(screens[0], 1460, 830, 2), 0) << "twice the size, a black border";
}

TEST_F(ZorabelInWindow, SigtermEndsTheWaitingProgramAtOnceWithStatusZero) {
  withBook();
  start();
  ASSERT_FALSE(window_.empty());
  std::this_thread::sleep_for(200ms);  // well into its wait for a key
  kill(pid_, SIGTERM);
  EXPECT_EQ(exitStatusWithin(patience), 0);
}

// Losing the display ends the run as a hang-up does. It ends at once: the limits only keep a
// program that hangs from holding up the suite.
TEST_F(ZorabelInWindow, ItsXServerGoneItEndsQuietlyWithStatusZero) {
  withBook();
  const Frame startUp = startUpScreen();
  Xvfb own;  // the test's own server, for killing
  if (own.display().empty())
    GTEST_SKIP() << "a second Xvfb did not start";
  display_ = own.display();
  start();
  ASSERT_FALSE(window_.empty());
  ASSERT_EQ(awaitPicture(startUp), 0);
  own.kill();
  EXPECT_EQ(exitStatusWithin(patience), 0);
  EXPECT_EQ(errorOutput(), "") << "nothing of Xlib's";
}

TEST_F(ZorabelInWindow, ItsWindowDestroyedFromOutsideItEndsQuietlyWithStatusZero) {
  withBook();
  const Frame startUp = startUpScreen();
  start();
  ASSERT_FALSE(window_.empty());
  ASSERT_EQ(awaitPicture(startUp), 0);
  capture({"xdotool", "windowclose", window_}, environment());
  EXPECT_EQ(exitStatusWithin(patience), 0);
  EXPECT_EQ(errorOutput(), "") << "nothing of Xlib's";
}

TEST_F(ZorabelInWindow, ShiftAloneEndsTheErrorTrapsPause) {
  fs::create_directory(directory_.path() / "tomarind.rnd");  // cannot be opened as a file
  testing::TempDirectory scripted;
  fs::create_directory(scripted.path() / "tomarind.rnd");
  const auto run = runBrowserScript(scripted.path(), {});
  const Frame errorScreen = run.last().frame;

  start();
  ASSERT_FALSE(window_.empty());
  ASSERT_EQ(awaitPicture(errorScreen), 0) << "the error message";
  const auto pressed = Clock::now();
  key("Shift_L");
  EXPECT_EQ(exitStatusWithin(patience), 0);
  EXPECT_LT(Clock::now() - pressed, 2s) << "the pause lasts 4 s when no key ends it";
}

TEST_F(ZorabelInWindow, WithNumLockSwitchedOffByStartUpKeypadEightMovesTheMenuUp) {
  withBook();
  testing::TempDirectory scripted;
  fs::copy_file(sampleBook(), scripted.path() / "tomarind.rnd");
  const auto screens = runBrowserScript(scripted.path(), {"down", "down", "up"}).keyScreens();
  ASSERT_EQ(screens.size(), 4u);

  x_->setNumLock(true);  // the display's keypad types digits; the program's flags decide
  start();
  ASSERT_FALSE(window_.empty());
  ASSERT_EQ(awaitPicture(screens[0]), 0);
  key("Down");
  key("Down");
  ASSERT_EQ(awaitPicture(screens[2]), 0);
  key(std::to_string(x_->keypadEightKeycode()));
  EXPECT_EQ(awaitPicture(screens[3]), 0) << "keypad 8 is Up: the highlight moves up a row";
  x_->setNumLock(false);
}

// The window manager's full screen: the picture scaled and letterboxed as in a resized window.
TEST_F(ZorabelInWindow, UnderAWindowManagerAltEnterFillsTheScreenExactlyAndGivesTheWindowBack) {
  if (!onPath("openbox") || !onPath("xprop"))
    GTEST_SKIP() << "needs openbox and xprop (Debian openbox, x11-utils)";
  withBook();
  const Frame startUp = startUpScreen();
  Xvfb own;  // the window manager's, so that the suite's other windows stay unmanaged
  if (own.display().empty())
    GTEST_SKIP() << "a second Xvfb did not start";
  display_ = own.display();
  const pid_t manager = spawn({"openbox", "--sm-disable"}, environment());
  const auto end = Clock::now() + patience;
  while (Clock::now() < end &&
         capture({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, environment()).find("window id") ==
             std::string::npos) {
    std::this_thread::sleep_for(20ms);
  }
  start();
  // A window mapped while the manager is still starting up can be left unmapped by it (seen
  // under load): the map is asked for again, which changes nothing for a window shown.
  if (!window_.empty())
    capture({"xdotool", "windowmap", window_}, environment());
  if (!window_.empty())
    expectFullScreenAndBack(startUp);
  kill(manager, SIGTERM);
  waitpid(manager, nullptr, 0);
}

// With no window manager, the host fills the screen itself: never a cropped corner.
TEST_F(ZorabelInWindow, WithNoWindowManagerAltEnterFillsTheScreenExactlyAndGivesTheWindowBack) {
  withBook();
  const Frame startUp = startUpScreen();
  start();
  ASSERT_FALSE(window_.empty());
  // Keys go where the pointer is when nothing manages the focus.
  capture({"xdotool", "mousemove", "--window", window_, "10", "10"}, environment());
  expectFullScreenAndBack(startUp);
}

// A desktop entry's Exec line: one unquoted or double-quoted argument after another, with the
// value's backslash escape undone first, then the quoting's.
std::vector<std::string> execArguments(const std::string& line) {
  std::string value;
  for (std::size_t i = 0; i < line.size(); ++i)
    value += line[i] == '\\' && i + 1 < line.size() ? line[++i] : line[i];
  std::vector<std::string> arguments;
  std::string argument;
  bool quoted = false;
  bool any = false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (quoted && c == '\\' && i + 1 < value.size()) {
      argument += value[++i];
    } else if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any || !argument.empty())
        arguments.push_back(std::exchange(argument, {}));
      any = false;
    } else {
      argument += c;
    }
  }
  if (any || !argument.empty())
    arguments.push_back(argument);
  return arguments;
}

// What the desktop's menu does: the installed entry's command, started from elsewhere. The
// prefix has a space, so the entry must quote its paths.
TEST_F(ZorabelInWindow, TheInstalledDesktopEntryOpensTheWindowOnTheSampleBookWithItsClassAndIcon) {
  if (!onPath("xprop"))
    GTEST_SKIP() << "needs xprop (Debian x11-utils)";
  const fs::path prefix = directory_.path() / "a prefix";
  capture({ZORABEL_CMAKE_COMMAND, "--install", testing::buildDirectory().string(), "--prefix",
           prefix.string()},
          {});
  std::ifstream entry(prefix / "share/applications/zorabel.desktop");
  ASSERT_TRUE(entry) << "cmake --install put no desktop entry under " << prefix;
  std::string exec;
  std::string windowClass;
  for (std::string line; std::getline(entry, line);) {
    if (line.rfind("Exec=", 0) == 0)
      exec = line.substr(5);
    if (line.rfind("StartupWMClass=", 0) == 0)
      windowClass = line.substr(15);
  }
  const auto command = execArguments(exec);
  ASSERT_EQ(command.size(), 3u) << exec;
  EXPECT_EQ(command[0], (prefix / "bin/zorabel").string());
  EXPECT_EQ(command[2], (prefix / "share/zorabel").string());

  start(command, logs_.path());
  ASSERT_FALSE(window_.empty());
  EXPECT_EQ(awaitPicture(startUpScreen()), 0) << "the start-up screen of the installed book";
  EXPECT_EQ(property("WM_CLASS"), "\"" + windowClass + "\", \"" + windowClass + "\"");
  EXPECT_NE(property("_NET_WM_ICON").find("Icon (48 x 48)"), std::string::npos)
      << "the window carries the 48x48 icon";
}

// Where in `shot` the renderer's picture of `frame` lies at its own size, if anywhere.
std::optional<std::pair<int, int>> findPicture(const Screenshot& shot, const Frame& frame) {
  Picture picture;
  renderCells(frame.cells, BlinkPhase::shown, picture);
  const auto matchesRow = [&](int left, int top, int row) {
    for (int x = 0; x < pictureWidth; ++x) {
      const std::uint8_t* shown =
          &shot.rgb[static_cast<std::size_t>(((top + row) * shot.width + left + x) * 3)];
      const std::uint8_t* wanted =
          &picture.rgba[static_cast<std::size_t>((row * pictureWidth + x) * 4)];
      if (shown[0] != wanted[0] || shown[1] != wanted[1] || shown[2] != wanted[2])
        return false;
    }
    return true;
  };
  for (int top = 0; top + pictureHeight <= shot.height; ++top) {
    for (int left = 0; left + pictureWidth <= shot.width; ++left) {
      // The title bar's first row rules out nearly every place at once.
      if (!matchesRow(left, top, 0))
        continue;
      int row = 1;
      while (row < pictureHeight && matchesRow(left, top, row))
        ++row;
      if (row == pictureHeight)
        return std::pair{left, top};
    }
  }
  return std::nullopt;
}

// SDL draws on a Wayland compositor directly: weston, shown in a window of the test's own X
// server, which also gives it a keyboard (its headless back end has none, and SDL does not
// start without one). Weston takes a second or two to start on a loaded machine.
TEST_F(ZorabelInWindow, OnAWaylandCompositorItOpensDrawsTakesKeysAndEnds) {
  if (!onPath("weston") || !onPath("weston-info") || !onPath("xwininfo"))
    GTEST_SKIP() << "needs weston, weston-info and xwininfo (Debian weston, x11-utils)";
  withBook();
  testing::TempDirectory scripted;
  fs::copy_file(sampleBook(), scripted.path() / "tomarind.rnd");
  const auto screens = runBrowserScript(scripted.path(), {"down"}).keyScreens();
  ASSERT_EQ(screens.size(), 2u);
  Xvfb own;
  if (own.display().empty())
    GTEST_SKIP() << "a second Xvfb did not start";
  display_ = own.display();
  // Weston draws the pointer over its windows once the X pointer enters its own: the pointer
  // waits beyond weston's window, on the server's screen of 1500x860.
  capture({"xdotool", "mousemove", "1400", "800"}, environment());
  testing::TempDirectory runtime;  // the compositor's socket; mkdtemp makes it private
  const std::string socket = "zorabel-test-wayland";
  const std::vector<std::string> westonEnvironment = {"DISPLAY=" + display_,
                                                      "XDG_RUNTIME_DIR=" + runtime.path().string()};
  const pid_t weston =
      spawn({"weston", "--backend=x11-backend.so", "--use-pixman", "--no-config", "--idle-time=0",
             "--width=1000", "--height=600", "--socket=" + socket},
            westonEnvironment);
  // Ready when it offers a keyboard and a shell, as SDL needs; then its window is found.
  std::vector<std::string> clientEnvironment = westonEnvironment;
  clientEnvironment.push_back("WAYLAND_DISPLAY=" + socket);
  const auto ready = [&] {
    const std::string globals = capture({"weston-info"}, clientEnvironment);
    return globals.find("'wl_seat'") != std::string::npos &&
           globals.find("'xdg_wm_base'") != std::string::npos;
  };
  const auto end = Clock::now() + patience;
  while (Clock::now() < end && !ready())
    std::this_thread::sleep_for(20ms);
  const std::string tree = capture({"xwininfo", "-root", "-tree"}, environment());
  const std::size_t at = tree.find("\"Weston Compositor");
  if (at != std::string::npos) {
    const std::size_t id = tree.rfind("0x", at);
    window_ = std::to_string(std::stoul(tree.substr(id, at - id), nullptr, 16));
  }
  ASSERT_FALSE(window_.empty()) << "weston did not start";
  // The keyboard to weston's window, whatever the pointer's place.
  capture({"xdotool", "windowfocus", window_}, environment());

  const int errors =
      open(errorOutputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // The Wayland libraries SDL loads and unloads again keep allocations for the life of the
  // process, and once unloaded a leak check cannot tell them from ours: it is off for this run
  // of a sanitizer build only (the other window tests check the program's own).
  pid_ = spawn({"env", "-u", "DISPLAY", "WAYLAND_DISPLAY=" + socket,
                "XDG_RUNTIME_DIR=" + runtime.path().string(), "ASAN_OPTIONS=detect_leaks=0",
                programPath().string(), "--window"},
               environment(), directory_.path(), -1, -1, errors);
  close(errors);
  const auto shows = [this](const Frame& frame) {
    const auto until = Clock::now() + patience;
    while (Clock::now() < until) {
      if (const auto shot = screenshot(); shot && findPicture(*shot, frame))
        return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  };
  EXPECT_TRUE(shows(screens[0])) << "the start-up screen, to the pixel, on the compositor; "
                                 << errorOutput();
  key("Down");
  EXPECT_TRUE(shows(screens[1])) << "Down reached it through the compositor";
  kill(pid_, SIGTERM);
  EXPECT_EQ(exitStatusWithin(patience), 0) << errorOutput();
  kill(weston, SIGTERM);
  waitpid(weston, nullptr, 0);
}

}  // namespace
}  // namespace zorabel
