// Test helpers: a temporary directory that removes itself, small file helpers, and a way to
// run a check without root's power to ignore file permissions.
#pragma once

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

#include "console/Failure.h"

namespace zorabel {

// Failure codes print as their number and message in test output.
inline void PrintTo(FailureCode code, std::ostream* out) {
  *out << static_cast<int>(code) << " \"" << failureMessage(code) << "\"";
}

namespace testing {

class TempDirectory {
 public:
#ifdef _WIN32
  TempDirectory() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = "zorabel-test-" + std::to_string(random());
      path_ = std::filesystem::temp_directory_path() / name;
      if (std::filesystem::create_directory(path_))
        return;
    }
    std::abort();
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
#else
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorabel-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      std::abort();
    path_ = pattern;
  }
  ~TempDirectory() {
    std::error_code ignored;
    // Give back write permission that a test took away, so everything can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored))
        ::chmod(it->path().c_str(), 0755);
    }
    ::chmod(path_.c_str(), 0755);
    std::filesystem::remove_all(path_, ignored);
  }
#endif
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const {
    return path_;
  }
  std::string operator/(const std::string& name) const {
    return (path_ / name).string();
  }

 private:
  std::filesystem::path path_;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#ifndef _WIN32
// Exit status of `check` when it could not be run as an ordinary user.
inline constexpr int couldNotDropRoot = 77;

// Runs `check` as an ordinary user and returns what it returns (0 for success). As root, in a
// child process that has given up root (user and group "nobody"), since root opens files
// whatever their permissions; gtest assertions must not be used inside `check`.
inline int runUnprivileged(const std::function<int()>& check) {
  if (::geteuid() != 0)
    return check();
  const pid_t child = ::fork();
  if (child < 0)
    return couldNotDropRoot;
  if (child == 0) {
    constexpr uid_t nobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
      ::_exit(couldNotDropRoot);
    }
    ::_exit(check());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}
#endif

}  // namespace testing
}  // namespace zorabel
