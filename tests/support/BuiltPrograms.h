// Where the suites that run the real programs find them and the sample book: the build
// directory the test was configured in, or ZORABEL_BUILD_DIR.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zorabel::testing {

inline std::filesystem::path buildDirectory() {
  const char* dir = std::getenv("ZORABEL_BUILD_DIR");
  return dir ? dir : ZORABEL_BUILD_DIR_DEFAULT;
}

inline std::filesystem::path programPath(const std::string& name = "zorabel") {
  return buildDirectory() / "app" / name;
}

inline std::filesystem::path sampleBook() {
  return buildDirectory() / "sample" / "tomarind.rnd";
}

}  // namespace zorabel::testing
