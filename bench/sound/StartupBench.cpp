// Start-up to the first screen with and without sound, in a pseudo-terminal, as a ratio in
// one run: SDL is loaded and the device opened only at the first tone, so the first screen
// must not wait.
// Usage: bench_sound_startup PROGRAM BOOK [RUNS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/PtyProgram.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zorabel::testing::EnvironmentChange;
using zorabel::testing::PtyProgram;

struct Arm {
  const char* name;
  std::vector<EnvironmentChange> environment;
  std::vector<double> milliseconds;
};

// From the start of the process to the last byte of its first screen.
double firstScreenMilliseconds(const fs::path& program, const fs::path& directory,
                               const std::vector<EnvironmentChange>& environment) {
  PtyProgram session(program, directory, environment);
  if (!session.readUntilQuiet(250ms, 10s))
    return -1;
  const std::chrono::duration<double, std::milli> elapsed =
      session.lastOutputAt() - session.startedAt();
  return elapsed.count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PROGRAM BOOK [RUNS]\n", argv[0]);
    return 2;
  }
  const fs::path program = fs::absolute(argv[1]);
  const int runs = argc > 3 ? std::atoi(argv[3]) : 15;
  const fs::path directory =
      fs::temp_directory_path() / ("zorabel-startup-" + std::to_string(getpid()));
  fs::create_directories(directory);
  fs::copy_file(argv[2], directory / "tomarind.rnd", fs::copy_options::overwrite_existing);
  const fs::path recording = directory / "tones.raw";

  const EnvironmentChange term{"TERM", "xterm-256color"};
  std::vector<Arm> arms = {
      {"no sound (bell, as over SSH)", {term, {"SSH_TTY", "/dev/pts/0"}}, {}},
      {"sound device (system default)",
       {term, {"SSH_TTY", std::nullopt}, {"SSH_CONNECTION", std::nullopt}},
       {}},
      {"sound device (SDL disk driver)",
       {term,
        {"SSH_TTY", std::nullopt},
        {"SSH_CONNECTION", std::nullopt},
        {"SDL_AUDIODRIVER", "disk"},
        {"SDL_DISKAUDIOFILE", recording.string()}},
       {}},
  };
  // Interleaved, so that a change in the machine's load touches every arm alike.
  for (int run = 0; run < runs; ++run) {
    for (Arm& arm : arms) {
      arm.milliseconds.push_back(firstScreenMilliseconds(program, directory, arm.environment));
    }
  }
  const double base = median(arms[0].milliseconds);
  for (const Arm& arm : arms) {
    const double m = median(arm.milliseconds);
    std::printf("%-34s median %7.2f ms  ratio %.3f  (%d runs)\n", arm.name, m, m / base, runs);
  }
  fs::remove_all(directory);
  return 0;
}
