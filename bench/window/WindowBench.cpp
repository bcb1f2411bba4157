// The window on an X server of its own (Xvfb): start-up to the first frame, key-down to the
// frame presented, CPU while the program waits, peak memory. The window host and the browser
// run in this process as zorabel runs them; the keys come from a second X client through the
// XTEST extension, as a keyboard's would through the server.
// Usage: bench_window BOOK [KEYS]
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "browser/Browser.h"
#include "hosts/window/WindowHost.h"
#include "harness/TempDirectory.h"
#include "harness/XConnection.h"
#include "harness/Xvfb.h"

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

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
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

  const auto started = Clock::now();
  WindowHost window(zorabel::Scaling::wholeMultiple);
  if (const auto why = window.open()) {
    std::printf("bench_window: no window (%s): skipped\n", why->c_str());
    return 0;
  }
  WatchedHost host(window);
  zorabel::testing::XConnection keyboard(server.display());
  using Key = zorabel::testing::XConnection::CursorKey;

  std::vector<Clock::time_point> sent;
  double idleCpu = 0;
  std::thread typist([&] {
    while (!host.anyPresented())
      std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(300ms);  // the menu is drawn and waits
    for (int i = 0; i < keys; ++i) {
      const auto at = Clock::now();
      if (!keyboard.tap(i % 40 < 20 ? Key::down : Key::up))
        break;  // no XTEST
      sent.push_back(at);
      std::this_thread::sleep_for(30ms);
    }
    std::this_thread::sleep_for(200ms);
    const double before = cpuSeconds();
    std::this_thread::sleep_for(3s);
    idleCpu = cpuSeconds() - before;
    kill(getpid(), SIGTERM);  // ends the program as closing the window would
  });
  zorabel::runBrowser(host, directory.path().string());
  typist.join();

  const auto presented = host.presented();
  if (sent.empty()) {
    std::printf("bench_window: no XTEST (libXtst.so.6): skipped\n");
    return 0;
  }
  std::printf("start-up to first frame: %.1f ms (loading SDL, opening the window, first draw)\n",
              milliseconds(presented.front() - started));
  std::vector<double> latencies;
  for (const auto& at : sent) {
    const auto next = std::upper_bound(presented.begin(), presented.end(), at);
    if (next != presented.end())
      latencies.push_back(milliseconds(*next - at));
  }
  std::printf(
      "key-down to frame presented: median %.2f ms, 99th percentile %.2f ms, max %.2f ms "
      "(%zu of %d keys)\n",
      percentile(latencies, 0.5), percentile(latencies, 0.99), percentile(latencies, 1.0),
      latencies.size(), keys);
  std::printf("CPU while waiting: %.1f ms in 3 s\n", idleCpu * 1000);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory (this process): %.1f MiB\n",
              static_cast<double>(usage.ru_maxrss) / 1024);
  return 0;
}
