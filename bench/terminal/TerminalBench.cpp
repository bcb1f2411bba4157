// The terminal host's pure parts: the writer on the screens the browser makes, the decoder.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "hosts/terminal/KeyDecoder.h"
#include "hosts/terminal/ScreenWriter.h"

namespace zorabel {
namespace {

// A menu-like screen: twenty titled rows, one of them highlighted.
CellGrid menuScreen(int first, int selected) {
  CellGrid grid;
  for (auto& row : grid)
    row.fill(Cell{' ', 7});
  for (int r = 3; r <= 22; ++r) {
    const int entry = first + r - 3;
    const std::string text = "     " + std::to_string(entry) + ".1  A section title of some length";
    const std::uint8_t attribute = entry == selected ? 0x70 : 0x07;
    for (int c = 0; c < screenColumns; ++c) {
      grid[r - 1][c] = Cell{c < static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[c])
                                                              : std::uint8_t{' '},
                            attribute};
    }
  }
  return grid;
}

CellGrid pageScreen(int firstLine) {
  CellGrid grid;
  for (auto& row : grid)
    row.fill(Cell{' ', 7});
  for (int r = 3; r <= 22; ++r) {
    const std::string text = "Line " + std::to_string(firstLine + r) +
                             ": the quick brown fox jumps over the lazy dog, and on it goes.";
    for (std::size_t c = 0; c < text.size(); ++c) {
      grid[r - 1][c].character = static_cast<std::uint8_t>(text[c]);
    }
  }
  return grid;
}

// Frames are made before timing starts, so that only the writer is measured; the host keeps
// its picture of the terminal and its output buffer from frame to frame, as here.
template <typename Next>
void runFrames(benchmark::State& state, int period, Next next,
               const TerminalFeatures& features = {}, TerminalSize size = {}) {
  const ScreenWriter writer(features);
  std::vector<CellGrid> frames;
  for (int step = 0; step < period; ++step)
    frames.push_back(next(step));
  ShownScreen shown;
  shown.size = size;
  std::string bytes;
  writer.update(shown, frames.back(), bytes);
  std::size_t step = 0;
  std::size_t written = 0;
  for (auto _ : state) {
    writer.update(shown, frames[step], bytes);
    written += bytes.size();
    step = step + 1 == frames.size() ? 0 : step + 1;
  }
  state.counters["bytes/frame"] =
      benchmark::Counter(static_cast<double>(written), benchmark::Counter::kAvgIterations);
}

void WriterMenuHighlightMoves(benchmark::State& state) {
  runFrames(state, 20, [](int step) { return menuScreen(1, 1 + step); });
}
BENCHMARK(WriterMenuHighlightMoves);

void WriterMenuWindowMoves(benchmark::State& state) {
  runFrames(state, 100, [](int step) { return menuScreen(1 + step, 20 + step); });
}
BENCHMARK(WriterMenuWindowMoves);

void WriterPageLineDown(benchmark::State& state) {
  runFrames(state, 100, [](int step) { return pageScreen(step); });
}
BENCHMARK(WriterPageLineDown);

// A wide tmux window: no erasing in the background colour, no repeats, every scroll from the
// terminal's own colours.
void WriterPageLineDownInAWideMultiplexer(benchmark::State& state) {
  TerminalFeatures multiplexer;
  multiplexer.backColourErase = false;
  multiplexer.eraseCharacters = false;
  multiplexer.repeatCharacter = false;
  runFrames(
      state, 100, [](int step) { return pageScreen(step); }, multiplexer, TerminalSize{40, 120});
}
BENCHMARK(WriterPageLineDownInAWideMultiplexer);

void WriterPageLineDownInAWideTerminal(benchmark::State& state) {
  runFrames(
      state, 100, [](int step) { return pageScreen(step); }, {}, TerminalSize{40, 120});
}
BENCHMARK(WriterPageLineDownInAWideTerminal);

void WriterPageDown(benchmark::State& state) {
  runFrames(state, 100, [](int step) { return pageScreen(20 * step); });
}
BENCHMARK(WriterPageDown);

void WriterSameScreen(benchmark::State& state) {
  runFrames(state, 1, [](int) { return pageScreen(0); });
}
BENCHMARK(WriterSameScreen);

void DecoderMixedKeys(benchmark::State& state) {
  const std::string keys = "\x1b[B\x1b[A\x1bOB\x1b[6~\x1b[1;5C\rabc\xc3\xa9\x1b[57441;2u";
  KeyDecoder decoder;
  for (auto _ : state)
    benchmark::DoNotOptimize(decoder.feed(keys));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
}
BENCHMARK(DecoderMixedKeys);

}  // namespace
}  // namespace zorabel
