// The rndtool program itself: what it does when its standard output cannot be written, and
// how it shows the names it is given.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/tools/RndtoolRun.h"

namespace zorabel {
namespace {

using ::testing::HasSubstr;
using testing::rec;
using testing::TempDirectory;
using testing::writeFile;

// What the program finds as descriptor 1: the device /dev/full, on which a write fails for lack of
// space, or nothing at all.
enum class StandardOutput { full, closed };

// The status stays -1 when the pipe cannot be made, and is -1 too when a signal ended the program.
struct ProgramRun {
  int status = -1;
  std::string err;
};

// Starts the built program as a child, with its standard error on a pipe, reads that to its end
// and then collects the exit status. 127 means that the child could not be set up or the program
// not started.
ProgramRun runProgram(const std::vector<std::string>& args, StandardOutput output) {
  int errPipe[2];
  if (::pipe(errPipe) != 0)
    return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(errPipe[1], STDERR_FILENO);
    ::close(errPipe[0]);
    ::close(errPipe[1]);
    ::close(STDOUT_FILENO);
    // open returns the lowest free descriptor, which is 1 now that standard output is closed; any
    // other number means the set-up went wrong.
    if (output == StandardOutput::full && ::open("/dev/full", O_WRONLY) != STDOUT_FILENO)
      ::_exit(127);
    std::vector<char*> argv = {const_cast<char*>(RNDTOOL)};
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execv(RNDTOOL, argv.data());
    ::_exit(127);
  }
  ::close(errPipe[1]);
  ProgramRun run;
  char buffer[4096];
  // The parent has closed its own writing end, so the read meets the end of the pipe when the
  // child is gone. Reading comes before waiting, since a child blocked on a full pipe would never
  // end.
  for (ssize_t got; (got = ::read(errPipe[0], buffer, sizeof buffer)) > 0;)
    run.err.append(buffer, static_cast<std::size_t>(got));
  ::close(errPipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(RndtoolProgram, AFailedWriteToStandardOutputExitsOneWithAMessage) {
  if (::access("/dev/full", W_OK) != 0)
    GTEST_SKIP() << "no /dev/full";
  TempDirectory dir;
  // A book that reads as intended, so that check alone would exit 0.
  writeFile(dir / "tomarind.rnd", std::string(10301 * recordSize, ' '));
  writeFile(dir / "text.txt", "text\n");
  // Each of these writes to standard output and would exit 0 if the writing worked, so a status of
  // 1 can only come from the failed write.
  const std::vector<std::vector<std::string>> commands = {
      {"check", dir / "tomarind.rnd"},
      {"--help"},
      {"--version"},
      {"contents"},
      {"unpack", dir / "tomarind.rnd"},
      {"pack", dir / "text.txt", "-"},
  };
  struct Case {
    StandardOutput output;
    const char* reason;
  };
  for (const Case& c : {Case{StandardOutput::full, "No space left on device"},
                        Case{StandardOutput::closed, "Bad file descriptor"}}) {
    for (const auto& command : commands) {
      const ProgramRun run = runProgram(command, c.output);
      EXPECT_EQ(run.status, 1) << command[0] << ", " << c.reason;
      EXPECT_THAT(run.err, HasSubstr(std::string("rndtool: cannot write standard output: ") +
                                     c.reason + "\n"))
          << command[0];
    }
  }
}

TEST(RndtoolProgram, NamesInMessagesCannotActOnTheTerminal) {
  TempDirectory dir;
  // The name holds the escape sequence that sets a terminal's window title, ended by a BEL.
  const std::string name = dir / "x\x1B]0;PWN\a";
  // The control characters arrive by different ways: as an input that cannot be read, as part of
  // an output's path, as an unknown command and as a file name too many.
  for (const std::vector<std::string>& command : {std::vector<std::string>{"unpack", name},
                                                  {"check", name},
                                                  {"pack", name, dir / "out"},
                                                  {"pack", "-", name + "/out"},
                                                  {"unzip\x1B[2J"},
                                                  {"check", "a", "\x1B[2J"}}) {
    const ProgramRun run = runProgram(command, StandardOutput::full);
    EXPECT_EQ(run.err.find_first_of("\x1B\a"), std::string::npos) << run.err;
  }
  const ProgramRun unpack = runProgram({"unpack", name}, StandardOutput::full);
  // The escape character is shown as \e and the BEL as \a, so the name can still be recognised.
  EXPECT_THAT(unpack.err, HasSubstr("cannot read '" + (dir / "x\\e]0;PWN\\a") + "'"));
}

}  // namespace
}  // namespace zorabel
