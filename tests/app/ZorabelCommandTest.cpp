// zorabel started with a command line, as a user starts it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "harness/PtyProgram.h"
#include "harness/TempDirectory.h"

namespace zorabel {
namespace {

namespace fs = std::filesystem;
using testing::TempDirectory;

// status is the exit code, or -1 if the command did not end by exiting; out and err hold the two
// captured streams as whole files.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Reads in binary so that bytes compare exactly. A file that cannot be opened gives an empty
// string, the same as an empty file.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs zorabel in `dir` with `arguments` (shell words) and no terminal to run in;
// `redirect` replaces where standard output goes.
Outcome runZorabel(const TempDirectory& dir, const std::string& arguments,
                   const std::string& redirect = "") {
  // Both captures lie in the test's own directory, and each run truncates them, so a later run in
  // the same directory does not see the earlier one's text.
  const fs::path out = dir.path() / "out.txt";
  const fs::path err = dir.path() / "err.txt";
  // setsid puts zorabel in a new session without a controlling terminal, so it cannot reach the
  // terminal the tests run in. `arguments` stands unquoted so that the shell splits and expands
  // it. `redirect` comes last because the shell applies redirections from left to right: a second
  // one for standard output replaces the first, and out.txt then stays empty.
  const std::string command = "cd '" + dir.path().string() + "' && setsid '" ZORABEL_PROGRAM "' " +
                              arguments + " </dev/null >'" + out.string() + "' 2>'" + err.string() +
                              "' " + redirect;
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, contents(out), contents(err)};
}

// Ends in its newline, so it serves both as the start of the help text and as the end of an error
// message.
constexpr std::string_view usageLine = "usage: zorabel [--terminal | --window] [DIRECTORY]\n";

TEST(ZorabelCommand, HelpVersionAndUsageErrors) {
  TempDirectory dir;
  fs::create_directory(dir.path() / "books");
  std::ofstream(dir.path() / "plain-file") << "x";
  struct Case {
    std::string arguments;
    int status;
    std::string out;  // the start of standard output
    std::string err;  // all of standard error
  };
  // In the last case the shell's printf puts a real ESC and BEL into the name, which together
  // would set a terminal's title. The message has to spell them as \e and \a instead of sending
  // them on.
  const Case cases[] = {
      {"--help", 0, std::string(usageLine) + "\nReads the book tomarind.rnd", ""},
      {"--version", 0, "zorabel " ZORABEL_VERSION "\n", ""},
      {"books --help", 0, std::string(usageLine), ""},
      {"--bogus", 2, "", "zorabel: unknown option '--bogus'\n" + std::string(usageLine)},
      {"books books", 2, "",
       "zorabel: one directory at most, not also 'books'\n" + std::string(usageLine)},
      {"--terminal --window", 2, "",
       "zorabel: --terminal and --window exclude each other\n" + std::string(usageLine)},
      {"no-such-directory", 2, "",
       "zorabel: cannot enter the directory 'no-such-directory': No such file or directory\n"},
      {"plain-file", 2, "", "zorabel: cannot enter the directory 'plain-file': Not a directory\n"},
      {"\"$(printf 'bad\\033]0;x\\007')\"", 2, "",
       "zorabel: cannot enter the directory 'bad\\e]0;x\\a': No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = runZorabel(dir, c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.arguments;
    EXPECT_EQ(outcome.out.substr(0, c.out.size()), c.out) << c.arguments;
    // A prefix of length zero matches any output, so the check above says nothing when `out` is
    // empty. This one demands that nothing was printed.
    if (c.out.empty()) {
      EXPECT_EQ(outcome.out, "") << c.arguments;
    }
    EXPECT_EQ(outcome.err, c.err) << c.arguments;
  }
  // Two of the cases name `books`, a directory that can be entered; a book file there would mean
  // that the reader had started in spite of --help or the usage error.
  EXPECT_FALSE(fs::exists(dir.path() / "books" / "tomarind.rnd")) << "nothing ran";
}

// Nowhere to show the reader: the reason, and a status a script or a launcher can tell from
// a run that showed it.
TEST(ZorabelCommand, NoTerminalToShowTheReaderInFails) {
  TempDirectory dir;
  // std::system hands this process's environment to the child, so the display variables have to go
  // before the first run.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  struct Case {
    const char* term;  // nullptr: unset
    std::string err;
  };
  // No run here has a terminal, yet an unset or dumb TERM gets its own message: TERM is judged
  // before the missing terminal is reported.
  const Case cases[] = {
      {"xterm", "zorabel: there is no terminal to run in; start zorabel from a terminal window\n"},
      {nullptr,
       "zorabel: TERM is not set, so the terminal is unknown; run zorabel in a terminal window\n"},
      {"dumb",
       "zorabel: this terminal (TERM=dumb) cannot show a full screen; run zorabel in a terminal "
       "window\n"},
  };
  const char* const saved = std::getenv("TERM");
  // Copied because setenv and unsetenv may invalidate the text getenv points to. After the loop
  // `saved` only tells whether TERM was set.
  const std::string savedTerm = saved ? saved : "";
  for (const Case& c : cases) {
    if (c.term)
      setenv("TERM", c.term, 1);
    else
      unsetenv("TERM");
    const Outcome outcome = runZorabel(dir, "");
    EXPECT_EQ(outcome.status, 1) << (c.term ? c.term : "TERM unset");
    EXPECT_EQ(outcome.err, c.err);
  }
  if (saved)
    setenv("TERM", savedTerm.c_str(), 1);
  EXPECT_FALSE(fs::exists(dir.path() / "tomarind.rnd")) << "nothing ran";
}

// --window where there is no display to open it on: the reason, as with no terminal.
TEST(ZorabelCommand, WindowWithoutADisplaySaysWhy) {
  TempDirectory dir;
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const Outcome outcome = runZorabel(dir, "--window");
#ifdef ZORABEL_HAVE_WINDOW
  EXPECT_EQ(outcome.status, 1);
  // Only the start is compared, since the reason after it depends on the machine; rfind from
  // position 0 tests for a prefix.
  EXPECT_EQ(outcome.err.rfind("zorabel: cannot open a window: ", 0), 0u) << outcome.err;
#else
  // The status of a usage error, but without the usage line after the message.
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, "zorabel: this build has no window\n");
#endif
  EXPECT_FALSE(fs::exists(dir.path() / "tomarind.rnd")) << "nothing ran";
}

TEST(ZorabelCommand, HelpThatCannotBeWrittenFails) {
  TempDirectory dir;
  for (const std::string arguments : {"--help", "--version"}) {
    // Writing to /dev/full fails with ENOSPC, and `>&-` starts the program with standard output
    // closed. With buffered output the first may only show at the flush, so a program that ignores
    // the flush's result would exit 0.
    for (const std::string redirect : {">/dev/full", ">&-"}) {
      const Outcome outcome = runZorabel(dir, arguments, redirect);
      EXPECT_EQ(outcome.status, 1) << arguments << " " << redirect;
      EXPECT_NE(outcome.err.find("zorabel: cannot write to standard output: "), std::string::npos)
          << arguments << " " << redirect << ": " << outcome.err;
    }
  }
}

// zorabel DIRECTORY started elsewhere, in a terminal: it reads (here creates) the book in
// DIRECTORY, not where it was started.
TEST(ZorabelCommand, RunsInTheDirectoryGiven) {
  TempDirectory startedIn;
  TempDirectory books;
  // A script supplies the directory argument. Its exec lets zorabel take over the shell's process,
  // so terminate below acts on zorabel and not on a shell in between.
  const fs::path launcher = startedIn.path() / "launch";
  std::ofstream(launcher) << "#!/bin/sh\nexec '" ZORABEL_PROGRAM "' '" << books.path().string()
                          << "'\n";
  fs::permissions(launcher, fs::perms::owner_all);
  // SDL takes its audio driver from SDL_AUDIODRIVER; a name that no driver has keeps the test from
  // opening a sound device.
  testing::PtyProgram program(launcher, startedIn.path(),
                              {{"TERM", "xterm"},
                               {"SSH_CONNECTION", std::nullopt},
                               {"SDL_AUDIODRIVER", "zorabel-no-such-driver"}});
  ASSERT_TRUE(program.started());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Waits for the book to appear, at most ten seconds. Reading the program's output meanwhile
  // keeps it from blocking on a full terminal buffer.
  while (!fs::exists(books.path() / "tomarind.rnd") &&
         std::chrono::steady_clock::now() < deadline) {
    program.readFor(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(fs::exists(books.path() / "tomarind.rnd"));
  EXPECT_FALSE(fs::exists(startedIn.path() / "tomarind.rnd"));
  const auto status = program.terminate(std::chrono::seconds(5));
  ASSERT_TRUE(status.has_value());
}

}  // namespace
}  // namespace zorabel
