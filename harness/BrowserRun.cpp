#include "tests/support/BrowserRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "browser/Browser.h"

namespace zorabel {

std::string testRecord(int n) {
  char head[8];
  std::snprintf(head, sizeof head, "R%05d", n);
  std::string record(head);
  record.resize(80, '.');
  return record;
}

void writeTestBook(const std::filesystem::path& directory, int records, int extraBytes) {
  std::ofstream book(directory / "tomarind.rnd", std::ios::binary);
  for (int n = 1; n <= records; ++n)
    book << testRecord(n);
  book << testRecord(records + 1).substr(0, static_cast<std::size_t>(extraBytes));
}

std::vector<Frame> BrowserRun::keyScreens() const {
  std::vector<Frame> screens;
  for (const auto& event : events) {
    if (event.kind == ScriptEvent::Kind::keyWait)
      screens.push_back(event.frame);
  }
  return screens;
}

std::vector<ToneRequest> BrowserRun::tones() const {
  std::vector<ToneRequest> tones;
  for (const auto& event : events) {
    if (event.kind == ScriptEvent::Kind::tone)
      tones.push_back(event.tone);
  }
  return tones;
}

BrowserRun runBrowserScript(const std::filesystem::path& directory,
                            const std::vector<std::string>& tokens, ScriptOptions options) {
  std::vector<ScriptStep> steps;
  for (const auto& token : tokens) {
    const auto step = parseScriptToken(token);
    if (!step)
      ADD_FAILURE() << "bad token " << token;
    if (step)
      steps.push_back(*step);
  }
  options.keepHistory = true;
  std::ostringstream json;
  ScriptHost host(options, std::move(steps), json);
  EXPECT_EQ(runBrowser(host, directory.string()), 0);
  return {host.history()};
}

int highlightedRow(const Frame& frame) {
  for (int row = 3; row <= 22; ++row) {
    if (frame.cells[static_cast<std::size_t>(row - 1)][0].attribute == 112)
      return row;
  }
  return 0;
}

}  // namespace zorabel
