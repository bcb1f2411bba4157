// The window on an X server of its own (Xvfb): start-up to the first frame (the median of ten
// starts), key-down to the frame presented, the CPU each key costs beside xterm running less on
// the same text with the same keys, CPU while the program waits, peak memory. The window host
// and the browser run in this process as zorabel runs them; the keys come from a second X
// client through the XTEST extension, as a keyboard's would through the server.
// Usage: bench_window BOOK [KEYS]
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "browser/Browser.h"
#include "console/Cp437.h"
#include "harness/TempDirectory.h"
#include "harness/XConnection.h"
#include "harness/Xvfb.h"
#include "hosts/window/WindowHost.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using zorabel::Frame;
using zorabel::Host;
using zorabel::Instant;
using zorabel::KeyPress;
using zorabel::WindowHost;

double milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double cpuSeconds(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The CPU another process has used so far, all its threads, to the nanosecond (the scheduler's
// own count: /proc's tick counts are 10 ms coarse, a tenth of a whole run's keys).
double cpuSecondsOf(pid_t pid) {
  double total = 0;
  std::error_code error;
  for (const auto& task :
       fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", error)) {
    std::ifstream stat(task.path() / "schedstat");
    double nanoseconds = 0;
    if (stat >> nanoseconds)
      total += nanoseconds / 1e9;
  }
  return total;
}

// The window host, watched: when each changed picture reached the screen.
class WatchedHost final : public Host {
 public:
  explicit WatchedHost(WindowHost& host) : host_(host) {}
  void present(const Frame& frame) override {
    const auto before = host_.lastPresented();
    host_.present(frame);
    if (host_.lastPresented() != before) {
      const std::lock_guard lock(mutex_);
      presented_.push_back(host_.lastPresented());
      anyPresented_ = true;
    }
  }
  std::optional<KeyPress> nextKeyPress(std::optional<Instant> deadline,
                                       zorabel::WaitReason why) override {
    return host_.nextKeyPress(deadline, why);
  }
  Instant now() override { return host_.now(); }
  zorabel::TimeOfDay timeOfDay() override { return host_.timeOfDay(); }
  void startTone(const zorabel::ToneRequest& tone) override { host_.startTone(tone); }
  void silence() override { host_.silence(); }
  std::uint8_t readKeyboardFlags() override { return host_.readKeyboardFlags(); }
  void writeKeyboardFlags(std::uint8_t flags) override { host_.writeKeyboardFlags(flags); }
  void finish(const Frame& frame) override { host_.finish(frame); }

  bool anyPresented() const { return anyPresented_; }
  std::vector<Clock::time_point> presented() {
    const std::lock_guard lock(mutex_);
    return presented_;
  }

 private:
  WindowHost& host_;
  std::mutex mutex_;
  std::vector<Clock::time_point> presented_;
  std::atomic<bool> anyPresented_{false};
};

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// The book as UTF-8 text, a record a line without its trailing spaces, for less (which would
// ask before showing code page 437's bytes as they are).
void writeBookText(const fs::path& book, const fs::path& text) {
  std::ifstream in(book, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::ofstream out(text, std::ios::binary);
  for (std::size_t at = 0; at + 80 <= bytes.size(); at += 80) {
    std::string line = bytes.substr(at, 80);
    line.erase(line.find_last_not_of(' ') + 1);
    std::string utf8;
    for (const char c : line)
      utf8 += zorabel::cp437ToUtf8(static_cast<std::uint8_t>(c));
    out << utf8 << '\n';
  }
}

constexpr auto keyGap = 30ms;
using Key = zorabel::testing::XConnection::CursorKey;

// Twenty keys down, twenty up, and again: every key moves something, nothing rings a bell.
Key keyNumber(int i) {
  return i % 40 < 20 ? Key::down : Key::up;
}

// One start of the window: from nothing loaded to the first frame on the screen.
double firstFrameMilliseconds(const fs::path& directory) {
  const auto started = Clock::now();
  WindowHost window(zorabel::Scaling::wholeMultiple);
  if (window.open())
    return -1;
  WatchedHost host(window);
  std::thread stopper([&host] {
    while (!host.anyPresented())
      std::this_thread::sleep_for(1ms);
    kill(getpid(), SIGTERM);  // as closing the window would
  });
  zorabel::runBrowser(host, directory.string());
  stopper.join();
  return milliseconds(host.presented().front() - started);
}

struct WindowRun {
  std::vector<double> latencies;
  int keysSent = 0;
  double cpuPerKey = 0;  // seconds
  double idleCpu = 0;    // seconds in 3 s
};

WindowRun runWindowKeys(const fs::path& directory, const std::string& display, int keys) {
  WindowRun run;
  WindowHost window(zorabel::Scaling::wholeMultiple);
  if (window.open())
    return run;
  WatchedHost host(window);
  zorabel::testing::XConnection keyboard(display);
  std::vector<Clock::time_point> sent;
  std::thread typist([&] {
    while (!host.anyPresented())
      std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(300ms);  // the menu is drawn and waits
    const double processBefore = cpuSeconds();
    const double ownBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < keys; ++i) {
      const auto at = Clock::now();
      if (!keyboard.tap(keyNumber(i)))
        break;  // no XTEST
      sent.push_back(at);
      std::this_thread::sleep_for(keyGap);
    }
    std::this_thread::sleep_for(200ms);
    // The typist's own work is the keyboard's, not the program's.
    const double typing = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - ownBefore;
    if (!sent.empty())
      run.cpuPerKey = (cpuSeconds() - processBefore - typing) / static_cast<double>(sent.size());
    const double before = cpuSeconds();
    std::this_thread::sleep_for(3s);
    run.idleCpu = cpuSeconds() - before;
    kill(getpid(), SIGTERM);  // ends the program as closing the window would
  });
  zorabel::runBrowser(host, directory.string());
  typist.join();
  const auto presented = host.presented();
  for (const auto& at : sent) {
    const auto next = std::upper_bound(presented.begin(), presented.end(), at);
    if (next != presented.end())
      run.latencies.push_back(milliseconds(*next - at));
  }
  run.keysSent = static_cast<int>(sent.size());
  return run;
}

struct TerminalRun {
  double xterm = 0;  // seconds a key
  double less = 0;
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// xterm at 80x25 running less on the book's text, the same keys at the same pace.
std::optional<TerminalRun> runTerminalKeys(const fs::path& directory, const std::string& display,
                                           int keys) {
  using zorabel::testing::capture;
  using zorabel::testing::onPath;
  if (!onPath("xterm") || !onPath("less") || !onPath("xdotool"))
    return std::nullopt;
  const std::vector<std::string> environment = {"DISPLAY=" + display};
  writeBookText(directory / "tomarind.rnd", directory / "book.txt");
  const fs::path lessPid = directory / "less.pid";
  const pid_t xterm = zorabel::testing::spawn(
      {"xterm", "-geometry", "80x25", "-e", "sh", "-c", "echo $$ > less.pid && exec less book.txt"},
      environment, directory);
  std::string window;
  for (int tries = 0; tries < 500 && (window.empty() || readFile(lessPid).empty()); ++tries) {
    std::this_thread::sleep_for(10ms);
    const std::string found = capture(
        {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(xterm)}, environment);
    window = found.substr(0, found.find('\n'));
  }
  const pid_t less = static_cast<pid_t>(std::atoi(readFile(lessPid).c_str()));
  std::optional<TerminalRun> run;
  if (!window.empty() && less > 0) {
    zorabel::testing::XConnection keyboard(display);
    keyboard.focus(std::stoul(window));
    std::this_thread::sleep_for(500ms);  // less has drawn its first page and waits
    const double xtermBefore = cpuSecondsOf(xterm);
    const double lessBefore = cpuSecondsOf(less);
    int sent = 0;
    for (; sent < keys && keyboard.tap(keyNumber(sent)); ++sent)
      std::this_thread::sleep_for(keyGap);
    std::this_thread::sleep_for(200ms);
    if (sent > 0) {
      run = TerminalRun{(cpuSecondsOf(xterm) - xtermBefore) / sent,
                        (cpuSecondsOf(less) - lessBefore) / sent};
    }
  }
  kill(xterm, SIGTERM);
  waitpid(xterm, nullptr, 0);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s BOOK [KEYS]\n", argv[0]);
    return 2;
  }
  const int keys = argc > 2 ? std::max(10, std::atoi(argv[2])) : 200;
  zorabel::testing::Xvfb server;
  if (server.display().empty()) {
    std::printf("bench_window: no X server (Debian xvfb): skipped\n");
    return 0;
  }
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("SDL_AUDIODRIVER", "zorabel-no-such-driver", 1);
  zorabel::testing::TempDirectory directory;
  fs::copy_file(fs::absolute(argv[1]), directory.path() / "tomarind.rnd");

  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it comes
  std::vector<double> firstFrames;
  for (int start = 0; start < 10; ++start) {
    const double ms = firstFrameMilliseconds(directory.path());
    if (ms < 0) {
      std::printf("bench_window: no window: skipped\n");
      return 0;
    }
    firstFrames.push_back(ms);
  }
  std::printf(
      "start-up to first frame: median %.1f ms, slowest %.1f ms of 10 starts "
      "(loading SDL, opening the window, first draw)\n",
      percentile(firstFrames, 0.5), percentile(firstFrames, 1.0));

  // The window and the terminal take turns, so that a change in the machine's load falls on
  // both; each figure is the median of its rounds.
  constexpr int rounds = 3;
  WindowRun window;
  std::vector<double> windowCpu;
  std::vector<double> xtermCpu;
  std::vector<double> lessCpu;
  for (int round = 0; round < rounds; ++round) {
    window = runWindowKeys(directory.path(), server.display(), keys);
    if (window.keysSent == 0) {
      std::printf("bench_window: no XTEST (libXtst.so.6): skipped\n");
      return 0;
    }
    windowCpu.push_back(window.cpuPerKey);
    if (round == 0) {
      std::printf(
          "key-down to frame presented: median %.2f ms, 99th percentile %.2f ms, max %.2f ms "
          "(%zu of %d keys)\n",
          percentile(window.latencies, 0.5), percentile(window.latencies, 0.99),
          percentile(window.latencies, 1.0), window.latencies.size(), keys);
    }
    if (const auto terminal = runTerminalKeys(directory.path(), server.display(), keys)) {
      xtermCpu.push_back(terminal->xterm);
      lessCpu.push_back(terminal->less);
    }
  }
  const double ours = percentile(windowCpu, 0.5);
  if (!xtermCpu.empty()) {
    const double xterm = percentile(xtermCpu, 0.5);
    const double less = percentile(lessCpu, 0.5);
    std::printf(
        "CPU per key (median of %d rounds of %d keys): the window %.0f us; xterm running less "
        "%.0f us (xterm %.0f, less %.0f): %.2fx\n",
        rounds, keys, ours * 1e6, (xterm + less) * 1e6, xterm * 1e6, less * 1e6,
        ours / (xterm + less));
  } else {
    std::printf("CPU per key: the window %.0f us; no xterm, less or xdotool to compare with\n",
                ours * 1e6);
  }
  std::printf("CPU while waiting: %.1f ms in 3 s\n", window.idleCpu * 1000);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory (this process): %.1f MiB\n",
              static_cast<double>(usage.ru_maxrss) / 1024);
  return 0;
}
