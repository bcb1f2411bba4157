/*
 * Writes books of recognisable records, runs the browser over one with scripted keys, and picks
 * frames and tones out of what the host recorded. Tokens are all parsed before the host is made,
 * so a bad one throws before anything runs. The recorded events are the only result, and the
 * filters keep their order.
 */
#include "harness/BrowserRun.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "browser/Browser.h"

namespace zorabel {

// Record 12 is "R00012" and 74 dots. The buffer holds seven characters and the terminator, so
// numbers up to 999999 appear whole.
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
  // With extraBytes 0 this adds nothing; with 30 the book ends in the first 30 bytes of the next
  // record.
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
                            const std::vector<std::string>& tokens, ScriptOptions options,
                            std::optional<ContentsTable> ownContents) {
  std::vector<ScriptStep> steps;
  for (const auto& token : tokens) {
    const auto step = parseScriptToken(token);
    if (!step)
      throw std::invalid_argument("bad token " + token);
    steps.push_back(*step);
  }
  // Set whatever the caller passed, since the history is what this function returns.
  options.keepHistory = true;
  std::ostringstream json;
  ScriptHost host(options, std::move(steps), json);
  // Every way the program ends gives 0; anything else is a fault the caller must see.
  if (const int status = runBrowser(host, directory.string(), std::move(ownContents)); status != 0)
    throw std::runtime_error("the program ended with status " + std::to_string(status));
  return {host.history()};
}

int highlightedRow(const Frame& frame) {
  for (int row = 3; row <= 22; ++row) {
    // The first cell alone decides for its row, and the topmost match wins.
    if (frame.cells[static_cast<std::size_t>(row - 1)][0].attribute == 112)
      return row;
  }
  return 0;
}

}  // namespace zorabel
