// Runs rndtool in the test's own process, with its input given and its output kept.
#pragma once

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "book/BookFile.h"
#include "harness/TempDirectory.h"
#include "tools/Rndtool.h"

namespace zorabel::testing {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

inline Outcome rndtool(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  Outcome run;
  run.status = runRndtool(args, in, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// A record: `text` filled with blanks to 80 bytes.
inline std::string rec(const std::string& text) {
  return text + std::string(recordSize - text.size(), ' ');
}

// The names in a directory, to see that no temporary file is left behind.
inline std::vector<std::string> names(const TempDirectory& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    found.push_back(entry.path().filename().string());
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace zorabel::testing
