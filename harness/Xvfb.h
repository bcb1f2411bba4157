// An X server of the tests' own (Xvfb) and the few process helpers that drive it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zorabel::testing {

inline std::optional<std::filesystem::path> onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= rest.size();) {
    const std::size_t end = std::min(rest.find(':', start), rest.size());
    const std::filesystem::path candidate =
        std::filesystem::path(rest.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// Starts `argv` with `environment` added, in `directory`; its stdout goes to `outFd` and its
// stderr to `errFd` (or /dev/null).
inline pid_t spawn(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment,
                   const std::filesystem::path& directory = ".", int outFd = -1, int keepFd = -1,
                   int errFd = -1) {
  const pid_t pid = fork();
  if (pid != 0)
    return pid;
  // Signals the caller holds back for a thread of its own are the child's to take.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const int null = open("/dev/null", O_RDWR);
  dup2(outFd >= 0 ? outFd : null, STDOUT_FILENO);
  dup2(errFd >= 0 ? errFd : null, STDERR_FILENO);
  dup2(null, STDIN_FILENO);
  if (keepFd >= 0)
    fcntl(keepFd, F_SETFD, 0);
  if (chdir(directory.c_str()) != 0)
    _exit(126);
  for (const auto& variable : environment)
    putenv(const_cast<char*>(variable.c_str()));
  std::vector<char*> args;
  for (const auto& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// Runs a helper to its end; its standard output.
inline std::string capture(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return {};
  const pid_t pid = spawn(argv, env, ".", fds[1]);
  close(fds[1]);
  std::string out;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
    out.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return out;
}

// An X server of the tests' own; -noreset keeps its lock state when a client leaves. Its
// screen leaves room for a window of twice the picture, and opens one at the picture's size.
class Xvfb {
 public:
  Xvfb() {
    const auto program = onPath("Xvfb");
    if (!program)
      return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
      return;
    pid_ = spawn({program->string(), "-displayfd", std::to_string(fds[1]), "-noreset", "-screen",
                  "0", "1500x860x24", "-nolisten", "tcp"},
                 {}, ".", -1, fds[1]);
    close(fds[1]);
    pollfd ready{fds[0], POLLIN, 0};
    std::string number;
    while (poll(&ready, 1, 5000) == 1) {
      char c = 0;
      if (read(fds[0], &c, 1) != 1 || c == '\n')
        break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty())
      display_ = ":" + number;
  }
  ~Xvfb() { stop(SIGTERM); }
  // Ends the server at once, as a crash would, its clients still connected.
  void kill() { stop(SIGKILL); }
  const std::string& display() const { return display_; }

 private:
  void stop(int signal) {
    if (pid_ > 0) {
      ::kill(pid_, signal);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace zorabel::testing
