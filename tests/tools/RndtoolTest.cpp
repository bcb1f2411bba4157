#include "tools/Rndtool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "book/BookFile.h"
#include "tests/support/TempDirectory.h"

namespace zorabel {
namespace {

using ::testing::HasSubstr;
using testing::readFile;
using ::testing::StartsWith;
using testing::TempDirectory;
using testing::writeFile;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

Outcome rndtool(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  Outcome run;
  run.status = runRndtool(args, in, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

std::string rec(const std::string& text) {
  return text + std::string(recordSize - text.size(), ' ');
}

// The names in a directory, to see that no temporary file is left behind.
std::vector<std::string> names(const TempDirectory& dir) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    found.push_back(entry.path().filename().string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(Rndtool, HelpAndUsageErrors) {
  const Outcome help = rndtool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, StartsWith("Usage: rndtool"));
  for (const char* command : {"unpack", "pack", "check"})
    EXPECT_THAT(help.out, HasSubstr(command));
  EXPECT_EQ(rndtool({"pack", "--help"}).status, 0);
  EXPECT_THAT(rndtool({"--version"}).out, StartsWith("rndtool "));

  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{}, "a command is missing"},
      {{"unzip", "x"}, "unknown command 'unzip'"},
      {{"pack", "--numbers", "a", "b"}, "'--numbers' is no option of pack"},
      {{"check", "--force", "a"}, "'--force' is no option of check"},
      {{"pack", "a"}, "a file name is missing"},
      {{"check", "a", "b"}, "one file too many: 'b'"},
      {{"unpack", "--records", "0-3", "a"}, "--records needs A-B"},
      {{"unpack", "--records=5-2", "a"}, "--records needs A-B"},
      {{"unpack", "--records", "x", "a"}, "--records needs A-B"},
      {{"unpack", "a", "--records"}, "--records needs a value"},
      {{"pack", "--pad-to", "-1", "a", "b"}, "--pad-to needs a record number"},
      {{"pack", "--pad-to=99999999999", "a", "b"}, "--pad-to needs a record number"},
      {{"pack", "--cut=yes", "a", "b"}, "--cut takes no value"},
  };
  for (const Case& c : cases) {
    const Outcome run = rndtool(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_THAT(run.err, HasSubstr("Try 'rndtool --help'"));
  }
}

TEST(Rndtool, PackThenUnpackGivesTheTextBack) {
  TempDirectory dir;
  const std::string text =
      "ZORABEL\n\n     1.1  Ready, set...\nCaf\u00E9 \u2554\u2550\u2557 se\u00F1or\n";
  writeFile(dir / "book.txt", text);
  const Outcome pack = rndtool({"pack", dir / "book.txt", dir / "tomarind.rnd"});
  EXPECT_EQ(pack.status, 0) << pack.err;
  EXPECT_THAT(pack.err,
              HasSubstr("4 records written (4 from the text, 0 blank records added); no changes"));
  EXPECT_THAT(pack.err, HasSubstr("--pad-to 10301"));
  EXPECT_EQ(readFile(dir / "tomarind.rnd"), rec("ZORABEL") + rec("") +
                                                rec("     1.1  Ready, set...") +
                                                rec("Caf\x82 \xC9\xCD\xBB se\xA4or"));
  const Outcome unpack = rndtool({"unpack", dir / "tomarind.rnd", dir / "back.txt"});
  EXPECT_EQ(unpack.status, 0) << unpack.err;
  EXPECT_EQ(readFile(dir / "back.txt"), text);
  EXPECT_EQ(rndtool({"unpack", dir / "tomarind.rnd"}).out, text);
  EXPECT_THAT(names(dir), ::testing::ElementsAre("back.txt", "book.txt", "tomarind.rnd"));
}

TEST(Rndtool, PackTellsEveryChangeWithItsLineAndColumn) {
  TempDirectory dir;
  const Outcome run =
      rndtool({"pack", "-", dir / "out.rnd"}, "a\tb\nsnow \u2603\n" + std::string(90, 'x') + "\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.err,
              HasSubstr("rndtool: standard input: line 1, column 2: tab expanded to blanks\n"));
  EXPECT_THAT(run.err, HasSubstr("rndtool: standard input: line 2, column 6: \u2603 (U+2603) is "
                                 "not in code page 437, written as ?\n"));
  EXPECT_THAT(run.err,
              HasSubstr("rndtool: standard input: line 3, column 81: line too long, wrapped"));
  EXPECT_THAT(
      run.err,
      HasSubstr("3 changes: 1 tab expanded, 1 line wrapped, 1 character not in code page 437\n"));
  EXPECT_EQ(std::filesystem::file_size(dir / "out.rnd"), 4 * recordSize);
}

TEST(Rndtool, PackWithOptions) {
  TempDirectory dir;
  writeFile(dir / "cp437.txt", "caf\x82\n" + std::string(90, 'y'));
  const Outcome run = rndtool(
      {"pack", "--cp437", "--cut", "--pad-to", "10301", dir / "cp437.txt", dir / "tomarind.rnd"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err,
              HasSubstr("10301 records written (2 from the text, 10299 blank records added)"));
  EXPECT_THAT(run.err, ::testing::Not(HasSubstr("note:")));
  const std::string book = readFile(dir / "tomarind.rnd");
  EXPECT_EQ(book.substr(0, 2 * recordSize), rec("caf\x82") + std::string(80, 'y'));
  const Outcome check = rndtool({"check", dir / "tomarind.rnd"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_THAT(check.out, HasSubstr("verdict: reads as intended"));
}

TEST(Rndtool, NeverOverwritesWithoutForce) {
  TempDirectory dir;
  writeFile(dir / "text.txt", "new\n");
  writeFile(dir / "tomarind.rnd", "old book");
  const Outcome refused = rndtool({"pack", dir / "text.txt", dir / "tomarind.rnd"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err, HasSubstr("exists; give --force to replace it"));
  EXPECT_EQ(readFile(dir / "tomarind.rnd"), "old book");
  const Outcome unpackRefused = rndtool({"unpack", dir / "tomarind.rnd", dir / "text.txt"});
  EXPECT_EQ(unpackRefused.status, 1);
  EXPECT_EQ(readFile(dir / "text.txt"), "new\n");

  EXPECT_EQ(rndtool({"pack", "--force", dir / "text.txt", dir / "tomarind.rnd"}).status, 0);
  EXPECT_EQ(readFile(dir / "tomarind.rnd"), rec("new"));
  // A dangling link counts as an existing name too.
  std::filesystem::create_symlink("nowhere", dir / "link.rnd");
  EXPECT_EQ(rndtool({"pack", dir / "text.txt", dir / "link.rnd"}).status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
}

TEST(Rndtool, TextThatIsNotUtf8IsRefusedAndNothingIsWritten) {
  TempDirectory dir;
  writeFile(dir / "latin1.txt", "fine\ncaf\xE9 au lait\n");
  const Outcome run = rndtool({"pack", dir / "latin1.txt", dir / "tomarind.rnd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("latin1.txt': line 2, column 4: not valid UTF-8 (give --cp437"));
  EXPECT_THAT(names(dir), ::testing::ElementsAre("latin1.txt"));
}

TEST(Rndtool, UnpackNumbersAndRanges) {
  TempDirectory dir;
  writeFile(dir / "tomarind.rnd", rec("one") + rec("") + rec("three") + "four");
  struct Case {
    std::vector<std::string> options;
    std::string out;
  };
  const Case cases[] = {
      {{"--numbers"}, "    1: one\n    2:\n    3: three\n    4: four\n"},
      {{"--records", "2-3", "--numbers"}, "    2:\n    3: three\n"},
      {{"--records=3"}, "three\n"},
      {{"--records=3-"}, "three\nfour\n"},
      {{"--records=9-12"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"unpack"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(dir / "tomarind.rnd");
    const Outcome run = rndtool(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out) << c.options.front();
  }
}

TEST(Rndtool, CheckFindingsOnSmallBooks) {
  TempDirectory dir;
  std::string tabAndLineFeed = rec("a\tb") + rec("c\nd");
  tabAndLineFeed.resize(10301 * recordSize, 'z');
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    std::vector<std::string> findings;
  };
  const Case cases[] = {
      {"empty.rnd", "", 1, {"size: 0 bytes\n", "recordCount: 0\n", "missing from record 213 on"}},
      {"short.rnd",
       std::string(85, 'x'),
       1,
       {"recordCount: 1.0625\n", "a short last record 2 of 5 bytes"}},
      {"controls.rnd",
       tabAndLineFeed,
       1,
       {"bytes that act on the screen: 2\n  record 1, column 2: byte 9 (tab)\n"
        "  record 2, column 2: byte 10 (line feed)\n",
        "all present\n"}},
      {"whole.rnd",
       std::string(10301 * recordSize, ' '),
       0,
       {"recordCount: 10301\n", "all present\n", "NUL bytes: none\n",
        "verdict: reads as intended\n"}},
  };
  for (const Case& c : cases) {
    writeFile(dir / c.name, c.bytes);
    const Outcome run = rndtool({"check", dir / c.name});
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_THAT(run.out, StartsWith("book: " + (dir / c.name) + "\n"));
    for (const std::string& finding : c.findings)
      EXPECT_THAT(run.out, HasSubstr(finding)) << c.name;
  }
}

TEST(Rndtool, FilesThatCannotBeReadOrWritten) {
  TempDirectory dir;
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"check", dir / "missing.rnd"},
       "cannot read '" + (dir / "missing.rnd") + "': No such file or directory"},
      {{"unpack", dir.path().string()},
       "cannot read '" + dir.path().string() + "': Is a directory"},
      {{"pack", dir / "missing.txt", dir / "out.rnd"}, "No such file or directory"},
      {{"pack", "-", dir / "no-such-dir/out.rnd"},
       "cannot write '" + (dir / "no-such-dir/out.rnd") + "': No such file or directory"},
  };
  for (const Case& c : cases) {
    const Outcome run = rndtool(c.args);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_THAT(run.err, HasSubstr(c.message));
  }
  EXPECT_TRUE(names(dir).empty());
}

TEST(Rndtool, BookWithoutReadPermissionIsRefused) {
  TempDirectory dir;
  ::chmod(dir.path().c_str(), 0755);
  writeFile(dir / "secret.rnd", rec("x"));
  ::chmod((dir / "secret.rnd").c_str(), 0);
  const std::string path = dir / "secret.rnd";
  const int result = testing::runUnprivileged([&] {
    const Outcome run = rndtool({"check", path});
    return run.status == 1 && run.err.find("Permission denied") != std::string::npos ? 0 : 1;
  });
  if (result == testing::kCouldNotDropRoot)
    GTEST_SKIP() << "running as root and cannot drop it";
  EXPECT_EQ(result, 0);
}

TEST(Rndtool, AWriteThatFailsLeavesNoFileBehind) {
  // A file size limit makes writing fail part way, as a full disk would.
  TempDirectory dir;
  const std::string out = dir / "tomarind.rnd";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const Outcome run = rndtool({"pack", "--pad-to", "10301", "-", out}, "text\n");
    ::_exit(run.status == 1 && run.err.find("cannot write '" + out + "'") != std::string::npos ? 0
                                                                                               : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(names(dir).empty()) << "neither the book nor a temporary file is left";
}

}  // namespace
}  // namespace zorabel
