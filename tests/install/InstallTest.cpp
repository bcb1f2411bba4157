// The installed tree: what `cmake --install` puts where, and the installed programs run from
// directories other than the build's.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "harness/TempDirectory.h"

namespace zorabel {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::TempDirectory;

// The status is the exit code, or -1 when the command could not be started or did not exit
// normally, for instance when a signal ended it.
struct Outcome {
  int status;
  std::string out;
};

// Runs a shell command in `directory`, standard error merged into what it returns.
Outcome runIn(const fs::path& directory, const std::string& command) {
  // The redirections bind to the command after &&, not to cd. Empty input gives a program that
  // reads its standard input an end of file at once instead of a hang. The directory stands in
  // single quotes, so its path must not contain one.
  const std::string line = "cd '" + directory.string() + "' && " + command + " </dev/null 2>&1";
  FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr)
    return {-1, ""};
  std::string out;
  char buffer[4096];
  // Appending by count keeps any zero bytes in the output; a count of 0 ends the loop.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, n);
  // Called after the output is drained: it waits for the shell to end and returns a wait status,
  // from which the exit code has to be unpacked.
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Installs once for the whole suite and lets the tests share the tree, so a test must leave the
// installed files as it found them.
class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = std::make_unique<TempDirectory>();
    // The outcome is stored rather than asserted here, so that SetUp can fail each test with the
    // installer's own output as the message.
    installOutcome_ =
        runIn(prefix_->path(), "'" ZORABEL_CMAKE "' --install '" ZORABEL_BUILD "' --prefix '" +
                                   prefix_->path().string() + "'");
  }
  static void TearDownTestSuite() { prefix_.reset(); }

  void SetUp() override { ASSERT_EQ(installOutcome_.status, 0) << installOutcome_.out; }

  static fs::path prefix() { return prefix_->path(); }
  static fs::path bookDirectory() { return prefix() / "share/zorabel"; }
  // Returns the path already quoted for the shell; callers append arguments after a blank.
  static std::string program(const std::string& name) {
    // Appended, not `"'" + path`: g++ 12 at -O3 warns falsely (-Wrestrict) on that form.
    std::string quoted = "'";
    quoted += (prefix() / "bin" / name).string();
    quoted += "'";
    return quoted;
  }

 private:
  // Static, because googletest makes a new fixture object for each test while the installation has
  // to outlive them.
  static inline std::unique_ptr<TempDirectory> prefix_;
  static inline Outcome installOutcome_;
};

TEST_F(Installed, ProgramsPagesBookAndDocumentsInPlace) {
  for (const char* name : {"zorabel", "zorabel-replay", "rndtool"}) {
    // The execute bit for others is the one tested, since an installed program is meant for users
    // besides its owner.
    const fs::perms perms = fs::status(prefix() / "bin" / name).permissions();
    EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none) << name;
  }
  EXPECT_EQ(readFile((bookDirectory() / "tomarind.rnd").string()),
            readFile(ZORABEL_BUILD "/sample/tomarind.rnd"));
  EXPECT_TRUE(fs::is_regular_file(prefix() / "share/doc/zorabel/copyright"));
  for (const char* name : {"share/man/man1/zorabel.1.gz", "share/man/man1/zorabel-replay.1.gz",
                           "share/man/man1/rndtool.1.gz", "share/doc/zorabel/changelog.gz"}) {
    const std::string bytes = readFile((prefix() / name).string());
    // A gzip header is ten bytes long, so the fixed offsets read below are within the data.
    ASSERT_GE(bytes.size(), 10u) << name;
    // gzip -n: no file name (flag bit 3) and no time stamp, so each build gives the same bytes.
    EXPECT_EQ(bytes.substr(0, 3), std::string("\x1f\x8b\x08", 3)) << name;
    EXPECT_EQ(bytes[3] & 0x08, 0) << name;
    EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0')) << name;
    // The header checks say nothing about the compressed data; gzip -t unpacks it and compares its
    // checksum.
    EXPECT_EQ(runIn(prefix(), "gzip -t '" + (prefix() / name).string() + "'").status, 0) << name;
  }
}

TEST_F(Installed, ReplayReadsTheInstalledBookAsTheBuildReadsItsOwn) {
  // The leading blank separates the keys from the program name in both commands.
  const std::string keys = " enter pgdn end";
  // Read before the replay runs, so that the last check can show that it left the book unchanged.
  const std::string before = readFile((bookDirectory() / "tomarind.rnd").string());
  // Each run starts in the directory holding its own copy of the book. As the outputs must be
  // equal, nothing in them may depend on that directory.
  const Outcome installed = runIn(bookDirectory(), program("zorabel-replay") + keys);
  const Outcome built =
      runIn(ZORABEL_BUILD "/sample", "'" ZORABEL_BUILD "/app/zorabel-replay'" + keys);
  EXPECT_EQ(installed.status, 0) << installed.out;
  EXPECT_NE(installed.out.find(R"("event":"stopped")"), std::string::npos) << installed.out;
  EXPECT_EQ(installed.out, built.out);
  EXPECT_EQ(readFile((bookDirectory() / "tomarind.rnd").string()), before);
}

TEST_F(Installed, RndtoolFindsTheInstalledBookReadsAsIntended) {
  // A directory unrelated to the installation, so the book has to be named by its full path.
  TempDirectory elsewhere;
  const Outcome check =
      runIn(elsewhere.path(),
            program("rndtool") + " check '" + (bookDirectory() / "tomarind.rnd").string() + "'");
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("verdict: reads as intended"), std::string::npos) << check.out;
}

TEST_F(Installed, ZorabelHelpAndVersion) {
  TempDirectory elsewhere;
  const Outcome help = runIn(elsewhere.path(), program("zorabel") + " --help");
  EXPECT_EQ(help.status, 0) << help.out;
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(help.out.rfind("usage: zorabel", 0), 0u) << help.out;
  const Outcome version = runIn(elsewhere.path(), program("zorabel") + " --version");
  // Standard error is merged in, so even a warning beside the version line would break this
  // equality.
  EXPECT_EQ(version.out, "zorabel " ZORABEL_VERSION "\n");
}

}  // namespace
}  // namespace zorabel
