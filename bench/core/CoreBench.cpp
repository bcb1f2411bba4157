// The program's own costs, without a terminal: drawing, reading pages, whole key scripts.
#include <benchmark/benchmark.h>

#include <sstream>

#include "browser/Browser.h"
#include "browser/ContentsWindow.h"
#include "browser/ReaderState.h"
#include "data/Contents.h"
#include "data/ContentsTable.h"
#include "harness/BrowserRun.h"

namespace zorabel {
namespace {

void DrawContentsWindow(benchmark::State& state) {
  std::ostringstream json;
  ScriptHost host({}, {}, json);
  Machine machine(host);
  ReaderState reader(machine, ".");
  reader.contents = parseContentsItems(builtInContentsItems());
  machine.screen().setViewport(3, 24);
  for (auto _ : state) {
    drawContentsWindow(reader);
    benchmark::DoNotOptimize(machine.screen().cells());
  }
}
BENCHMARK(DrawContentsWindow);

void DrawOnePageFromTheBook(benchmark::State& state) {
  TempDirectory dir;
  writeTestBook(dir.path(), 10301);
  BookFile book;
  book.openBookFile(dir.path().string());
  TextScreen screen;
  screen.setViewport(3, 24);
  std::int32_t top = 213;
  for (auto _ : state) {
    for (int row = 3; row <= 22; ++row) {
      book.readRecord(top + row - 3);
      screen.locate(row, 1);
      screen.printLine(book.recordBuffer());
    }
    top = top >= 10000 ? 213 : top + 20;
  }
}
BENCHMARK(DrawOnePageFromTheBook);

// 10,000 mixed presses through the whole program: menu moves, pages, unknown keys.
std::vector<ScriptStep> mixedKeys(int count) {
  const char* pattern[] = {"down", "down",  "enter", "pgdn", "down",  "up",   "end",
                           "pgup", "home",  "left",  "x",    "esc",   "down", "up",
                           "down", "enter", "pgdn",  "pgdn", "enter", "down"};
  std::vector<ScriptStep> steps;
  for (int i = 0; i < count; ++i) {
    const char* token = pattern[i % std::size(pattern)];
    // Escape in the menu would end the run: only use it inside the page view.
    if (std::string_view(token) == "esc" && (i % std::size(pattern)) != 11)
      continue;
    steps.push_back(*parseScriptToken(token));
  }
  return steps;
}

void ReplayMixedKeys(benchmark::State& state) {
  TempDirectory dir;
  writeTestBook(dir.path(), 10301);
  const auto steps = mixedKeys(10'000);
  for (auto _ : state) {
    std::ostringstream json;
    ScriptOptions options;
    options.gapSeconds = 0.3;   // past every tone, so no key is lost to a tone's wait
    options.writeJson = false;  // the JSON costs are the replay's, not the program's
    ScriptHost host(options, steps, json);
    runBrowser(host, dir.path().string());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(steps.size()));
}
BENCHMARK(ReplayMixedKeys)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zorabel

BENCHMARK_MAIN();
