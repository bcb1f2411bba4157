// The sound path's costs: one device buffer's samples, and the delay from a tone asked for
// to its first sample in the device's buffer. Runs on SDL's disk driver unless
// SDL_AUDIODRIVER names another (a real device, to measure its own delay).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "console/sound/DeviceSoundOutput.h"
#include "console/sound/ToneGenerator.h"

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

// The first screen must not wait for the device: construction only starts the opening.
void ConstructTheDeviceOutput(benchmark::State& state) {
  for (auto _ : state) {
    const auto before = AudioClock::now();
    DeviceSoundOutput output([] {});
    state.SetIterationTime(std::chrono::duration<double>(AudioClock::now() - before).count());
    output.waitUntilSettled();
  }
}
BENCHMARK(ConstructTheDeviceOutput)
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
