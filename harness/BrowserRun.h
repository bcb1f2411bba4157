// Runs the whole program on the script host in a directory of its own, for golden traces and
// benchmarks. A bad token or an end other than status 0 throws.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/ContentsTable.h"
#include "harness/TempDirectory.h"
#include "hosts/script/ScriptHost.h"

namespace zorabel {

using testing::TempDirectory;

// What record n of a test book holds: "R" and n in five digits, then dots.
std::string testRecord(int n);
// Writes a book of `records` test records (and `extraBytes` of a further short record).
void writeTestBook(const std::filesystem::path& directory, int records, int extraBytes = 0);

struct BrowserRun {
  std::vector<ScriptEvent> events;

  // The screens at which the program waited for a key, in order.
  std::vector<Frame> keyScreens() const;
  std::vector<ToneRequest> tones() const;
  const ScriptEvent& last() const { return events.back(); }
  bool stopped() const { return last().kind == ScriptEvent::Kind::stopped; }
};

BrowserRun runBrowserScript(const std::filesystem::path& directory,
                            const std::vector<std::string>& tokens, ScriptOptions options = {},
                            std::optional<ContentsTable> ownContents = std::nullopt);

// The row (3 to 22) drawn highlighted, or 0.
int highlightedRow(const Frame& frame);

}  // namespace zorabel
