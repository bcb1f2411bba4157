// The sound path's costs: one device buffer's samples, and the delay from a tone asked for
// to its first sample in the device's buffer, for the first tone of a run and the later ones. Runs
// on SDL's disk driver unless SDL_AUDIODRIVER names another (a real device, to measure its own
// delay).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "hosts/sound/DeviceSoundOutput.h"
#include "hosts/sound/ToneGenerator.h"

namespace zorabel {
namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

void RenderOneDeviceBuffer(benchmark::State& state) {
  ToneGenerator generator(deviceSampleRate);
  std::vector<std::int16_t> buffer(deviceBufferSamples);
  for (auto _ : state) {
    if (!generator.busy())
      generator.play({500, 2386, 8, 264, {}}, generator.position());
    generator.render(buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * deviceBufferSamples);
}
BENCHMARK(RenderOneDeviceBuffer);

// Manual time: from play() to the instant the tone's first sample stands for in the buffer.
// The counter `written_ms` is the time until that sample was written into the buffer.
void ToneToFirstSampleInTheDeviceBuffer(benchmark::State& state) {
  DeviceSoundOutput output([] {});
  if (output.waitUntilSettled() != DeviceSoundOutput::State::open) {
    state.SkipWithError("no sound device opened");
    return;
  }
  const auto origin = AudioClock::now();
  double written = 0;
  double worstDue = 0;
  for (auto _ : state) {
    const auto before = output.lastToneStart().count;
    const auto asked = AudioClock::now();
    output.play({500, 2386, 4.0f / 33, 4, asked - origin});
    while (output.lastToneStart().count == before)
      std::this_thread::yield();
    const auto start = output.lastToneStart();
    const Milliseconds due = start.due - asked;
    state.SetIterationTime(due.count() / 1000);
    written += Milliseconds(start.written - asked).count();
    worstDue = std::max(worstDue, due.count());
    // Let the short tone end, so the next one is not queued behind it.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  state.counters["written_ms"] = benchmark::Counter(written, benchmark::Counter::kAvgIterations);
  state.counters["worst_due_ms"] = worstDue;
}
BENCHMARK(ToneToFirstSampleInTheDeviceBuffer)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

// The first tone of a run: SDL is loaded and the device opened only now, so it is late by
// the load and the open. Manual time as above, each iteration on a fresh output.
void FirstToneToFirstSampleInTheDeviceBuffer(benchmark::State& state) {
  double written = 0;
  double worstDue = 0;
  for (auto _ : state) {
    DeviceSoundOutput output([] {});
    const auto asked = AudioClock::now();
    output.play({500, 2386, 4.0f / 33, 4, {}});
    while (output.lastToneStart().count == 0) {
      if (output.state() == DeviceSoundOutput::State::failed) {
        state.SkipWithError("no sound device opened");
        return;
      }
      // The times come from the callback; polling slowly leaves the opening its CPU.
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    const auto start = output.lastToneStart();
    const Milliseconds due = start.due - asked;
    state.SetIterationTime(due.count() / 1000);
    written += Milliseconds(start.written - asked).count();
    worstDue = std::max(worstDue, due.count());
  }
  state.counters["written_ms"] = benchmark::Counter(written, benchmark::Counter::kAvgIterations);
  state.counters["worst_due_ms"] = worstDue;
}
BENCHMARK(FirstToneToFirstSampleInTheDeviceBuffer)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

// What the program's own thread pays: construction (at start-up) does nothing, and the
// first tone only starts the thread that loads SDL and opens the device.
void ConstructAndAskForTheFirstTone(benchmark::State& state) {
  for (auto _ : state) {
    const auto before = AudioClock::now();
    DeviceSoundOutput output([] {});
    output.play({500, 2386, 4.0f / 33, 4, {}});
    state.SetIterationTime(std::chrono::duration<double>(AudioClock::now() - before).count());
    output.waitUntilSettled();
  }
}
BENCHMARK(ConstructAndAskForTheFirstTone)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(50);

}  // namespace
}  // namespace zorabel

int main(int argc, char** argv) {
  setenv("SDL_AUDIODRIVER", "disk", 0);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
