// A full frame through the renderer: what the window pays when every cell changed.
#include <benchmark/benchmark.h>

#include "hosts/render/Renderer.h"

namespace zorabel {
namespace {

// Every code and many colour pairs, a few cells blinking: no row is cheaper than another.
CellGrid busyScreen() {
  CellGrid cells{};
  for (int row = 0; row < screenRows; ++row) {
    for (int column = 0; column < screenColumns; ++column) {
      const int index = row * screenColumns + column;
      cells[row][column] = {static_cast<std::uint8_t>(index % 256),
                            static_cast<std::uint8_t>((index * 7) % 256)};
    }
  }
  return cells;
}

void fullFrame(benchmark::State& state, BlinkPhase phase) {
  const CellGrid cells = busyScreen();
  Picture picture;
  for (auto _ : state) {
    renderCells(cells, phase, picture);
    benchmark::DoNotOptimize(picture.rgba.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * pictureWidth * pictureHeight);
}

void BM_FullFrameShown(benchmark::State& state) {
  fullFrame(state, BlinkPhase::shown);
}
void BM_FullFrameHidden(benchmark::State& state) {
  fullFrame(state, BlinkPhase::hidden);
}

void BM_AnyCellBlinksOnASteadyScreen(benchmark::State& state) {
  const CellGrid cells{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(anyCellBlinks(cells));
  }
}

BENCHMARK(BM_FullFrameShown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullFrameHidden)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnyCellBlinksOnASteadyScreen);

}  // namespace
}  // namespace zorabel

BENCHMARK_MAIN();
