/*
 * Tests the rndtool commands by running them inside the test process with strings for input and
 * output, and checking the exit status, the messages and the files left behind. A status of 0
 * means done, 1 that a file or its contents stood in the way or the check found a fault, and 2 a
 * usage error. Texts are packed into records of 80 bytes in code page 437 and unpacked again, and
 * books made by hand are given to the check. The last test uses stream buffers of its own to watch
 * the output grow while the text is still being read.
 */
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
#include "harness/TempDirectory.h"
#include "tests/tools/RndtoolRun.h"

namespace zorabel {
namespace {

using ::testing::HasSubstr;
using testing::names;
using testing::readFile;
using testing::rec;
using testing::rndtool;
using ::testing::StartsWith;
using testing::TempDirectory;
using testing::writeFile;
using Outcome = testing::Outcome;

TEST(Rndtool, HelpAndUsageErrors) {
  const Outcome help = rndtool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.out, StartsWith("Usage: rndtool"));
  for (const char* command : {"unpack", "pack", "check", "contents", "--at"})
    EXPECT_THAT(help.out, HasSubstr(command));
  // Help is given even though the file names that pack needs are missing.
  EXPECT_EQ(rndtool({"pack", "--help"}).status, 0);

  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Option values come both after a blank and after an equals sign. Records count from one, so 0-3
  // is refused, and so is 5-2, which runs backwards. The -1 after --pad-to is taken as its value
  // and refused as a number, not as an unknown option.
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
      {{"pack", "--at", "0", "a", "b"}, "--at needs a record number from 1 to 53687092, not '0'"},
      {{"pack", "--at=x", "a", "b"}, "--at needs a record number"},
      {{"contents", "a", "b"}, "contents: one file too many: 'b'"},
  };
  for (const Case& c : cases) {
    const Outcome run = rndtool(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_THAT(run.err, HasSubstr(c.message));
    EXPECT_THAT(run.err, HasSubstr("Try 'rndtool --help'"));
  }
}

TEST(Rndtool, VersionComesFromTheBuildWhereverItIsAsked) {
  // The third command lacks a file name, but --version is answered before that is noticed.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"},
                                               {"check", "--version"},
                                               {"pack", "a", "--version"}}) {
    const Outcome run = rndtool(args);
    EXPECT_EQ(run.status, 0) << args.front();
    EXPECT_EQ(run.out, "rndtool " ZORABEL_VERSION "\n") << args.front();
  }
  // After "--" it is a file's name.
  EXPECT_THAT(rndtool({"check", "--", "--version"}).err, HasSubstr("cannot read '--version'"));
}

TEST(Rndtool, PackThenUnpackGivesTheTextBack) {
  TempDirectory dir;
  // The last line has characters outside ASCII that code page 437 also has, so nothing is lost on
  // the way there and back.
  const std::string text =
      "ZORABEL\n\n     1.1  Ready, set...\nCaf\u00E9 \u2554\u2550\u2557 se\u00F1or\n";
  writeFile(dir / "book.txt", text);
  const Outcome pack = rndtool({"pack", dir / "book.txt", dir / "tomarind.rnd"});
  EXPECT_EQ(pack.status, 0) << pack.err;
  EXPECT_THAT(pack.err,
              HasSubstr("4 records written (4 from the text, 0 blank records added); no changes"));
  // Four records are fewer than the 10301 of a whole book, so pack names the option that would
  // fill it up.
  EXPECT_THAT(pack.err, HasSubstr("--pad-to 10301"));
  // Each character of the last line takes one byte in the book, though it took two or three in
  // UTF-8: é becomes 0x82, ñ 0xA4 and the box characters 0xC9, 0xCD and 0xBB.
  EXPECT_EQ(readFile(dir / "tomarind.rnd"), rec("ZORABEL") + rec("") +
                                                rec("     1.1  Ready, set...") +
                                                rec("Caf\x82 \xC9\xCD\xBB se\xA4or"));
  // Unpacking takes off the blanks that filled each record, so the blank record comes back as an
  // empty line. Blanks at the start of a line stay.
  const Outcome unpack = rndtool({"unpack", dir / "tomarind.rnd", dir / "back.txt"});
  EXPECT_EQ(unpack.status, 0) << unpack.err;
  EXPECT_EQ(readFile(dir / "back.txt"), text);
  EXPECT_EQ(rndtool({"unpack", dir / "tomarind.rnd"}).out, text);
  EXPECT_THAT(names(dir), ::testing::ElementsAre("back.txt", "book.txt", "tomarind.rnd"));
}

// The text has one change of each kind on a line of its own: a tab, a character with no code in
// the code page, and a line longer than a record.
TEST(Rndtool, PackTellsEveryChangeWithItsLineAndColumn) {
  TempDirectory dir;
  const Outcome run =
      rndtool({"pack", "-", dir / "out.rnd"}, "a\tb\nsnow \u2603\n" + std::string(90, 'x') + "\n");
  // Changes are reported but are no failure.
  EXPECT_EQ(run.status, 0);
  EXPECT_THAT(run.err,
              HasSubstr("rndtool: standard input: line 1, column 2: tab expanded to blanks\n"));
  // Columns count characters from one: "snow" and a blank take columns 1 to 5, so the snowman is
  // in column 6.
  EXPECT_THAT(run.err, HasSubstr("rndtool: standard input: line 2, column 6: \u2603 (U+2603) is "
                                 "not in code page 437, written as ?\n"));
  EXPECT_THAT(run.err,
              HasSubstr("rndtool: standard input: line 3, column 81: line too long, wrapped"));
  EXPECT_THAT(
      run.err,
      HasSubstr("3 changes: 1 tab expanded, 1 line wrapped, 1 character not in code page 437\n"));
  // Two short lines make a record each, and the 90 x's are wrapped into one of 80 and one of 10.
  EXPECT_EQ(std::filesystem::file_size(dir / "out.rnd"), 4 * recordSize);
}

TEST(Rndtool, PackWithOptions) {
  TempDirectory dir;
  // The byte 0x82 alone is not valid UTF-8, so this text needs --cp437. The second line has no
  // newline at its end and must become a record all the same.
  writeFile(dir / "cp437.txt", "caf\x82\n" + std::string(90, 'y'));
  // --cut drops the last 10 of the 90 characters instead of wrapping them, so the text makes 2
  // records and 10301 - 2 = 10299 are added.
  const Outcome run = rndtool(
      {"pack", "--cp437", "--cut", "--pad-to", "10301", dir / "cp437.txt", dir / "tomarind.rnd"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err,
              HasSubstr("10301 records written (2 from the text, 10299 blank records added)"));
  // The hint about --pad-to has no place in a book that has its full length.
  EXPECT_THAT(run.err, ::testing::Not(HasSubstr("note:")));
  const std::string book = readFile(dir / "tomarind.rnd");
  EXPECT_EQ(book.substr(0, 2 * recordSize), rec("caf\x82") + std::string(80, 'y'));
  const Outcome check = rndtool({"check", dir / "tomarind.rnd"});
  EXPECT_EQ(check.status, 0) << check.out;
  // The text lies before the first page, which brings a warning but leaves the status 0. The words
  // looked for begin the verdict with or without warnings.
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
  // Now the other way round: the text file is the output that already exists.
  const Outcome unpackRefused = rndtool({"unpack", dir / "tomarind.rnd", dir / "text.txt"});
  EXPECT_EQ(unpackRefused.status, 1);
  EXPECT_EQ(readFile(dir / "text.txt"), "new\n");

  EXPECT_EQ(rndtool({"pack", "--force", dir / "text.txt", dir / "tomarind.rnd"}).status, 0);
  EXPECT_EQ(readFile(dir / "tomarind.rnd"), rec("new"));
  // A dangling link counts as an existing name too.
  std::filesystem::create_symlink("nowhere", dir / "link.rnd");
  EXPECT_EQ(rndtool({"pack", dir / "text.txt", dir / "link.rnd"}).status, 1);
  // Writing through the link would have created the file it points to.
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
}

TEST(Rndtool, TextThatIsNotUtf8IsRefusedAndNothingIsWritten) {
  TempDirectory dir;
  writeFile(dir / "latin1.txt", "fine\ncaf\xE9 au lait\n");
  const Outcome run = rndtool({"pack", dir / "latin1.txt", dir / "tomarind.rnd"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("latin1.txt': line 2, column 4: not valid UTF-8 (give --cp437"));
  // The good first line must not leave part of a book or a temporary file.
  EXPECT_THAT(names(dir), ::testing::ElementsAre("latin1.txt"));
}

TEST(Rndtool, UnpackNumbersAndRanges) {
  TempDirectory dir;
  // The last record has only 4 bytes, without the blanks that would fill it, and still counts as a
  // record.
  writeFile(dir / "tomarind.rnd", rec("one") + rec("") + rec("three") + "four");
  struct Case {
    std::vector<std::string> options;
    std::string out;
  };
  // A numbered blank record has no blank after its colon. A range may leave out its end, and one
  // that ends past the last record, as 4-12 does, stops at the last one.
  const Case cases[] = {
      {{"--numbers"}, "    1: one\n    2:\n    3: three\n    4: four\n"},
      {{"--records", "2-3", "--numbers"}, "    2:\n    3: three\n"},
      {{"--records=3"}, "three\n"},
      {{"--records=3-"}, "three\nfour\n"},
      {{"--records=4-12"}, "four\n"},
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
  // Filling the book to its full 10301 records leaves the two control characters as the reason for
  // the status 1.
  tabAndLineFeed.resize(10301 * recordSize, 'z');
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    std::vector<std::string> findings;
  };
  // In the short book, 85 bytes are 85 / 80 = 1.0625 records, which leaves 5 bytes for record 2.
  // In the one with controls, the tab and the line feed are each the second byte of their record.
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
  // A directory can be opened for reading on Linux and fails only when it is read, so that case
  // tests an error that comes after the opening.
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
  // No output may remain either, not even where pack failed because its text was missing.
  EXPECT_TRUE(names(dir).empty());
}

TEST(Rndtool, BookWithoutReadPermissionIsRefused) {
  TempDirectory dir;
  ::chmod(dir.path().c_str(), 0755);
  // The directory has just been opened to other users, so only the file's own mode, set to 0
  // below, can be what refuses the reading.
  writeFile(dir / "secret.rnd", rec("x"));
  ::chmod((dir / "secret.rnd").c_str(), 0);
  const std::string path = dir / "secret.rnd";
  // Root may read a file whatever its mode, so the check runs without root's rights. The function
  // gives 0 when the refusal was the expected one and 1 when it was not.
  const int result = testing::runUnprivileged([&] {
    const Outcome run = rndtool({"check", path});
    return run.status == 1 && run.err.find("Permission denied") != std::string::npos ? 0 : 1;
  });
  if (result == testing::couldNotDropRoot)
    GTEST_SKIP() << "running as root and cannot drop it";
  EXPECT_EQ(result, 0);
}

TEST(Rndtool, AWriteThatFailsLeavesNoFileBehind) {
  // A file size limit makes writing fail part way, as a full disk would.
  TempDirectory dir;
  const std::string out = dir / "tomarind.rnd";
  // The limit and the ignored signal would stay in force for the tests that follow, so they are
  // set in a child process only.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal ends a process that writes past its file size limit. Ignored, it lets
    // the write fail with an error that rndtool can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // 4096 bytes are 51 records and a bit, while the book asked for would have 10301 * 80 = 824080
    // bytes.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // What the child finds out reaches the parent as its exit status, since a failed expectation
    // in the child would not be counted in the parent.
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

namespace zorabel {
namespace {

using ::testing::HasSubstr;
using testing::names;
using ::testing::Not;
using testing::readFile;
using testing::rec;
using testing::rndtool;
using ::testing::StartsWith;
using testing::TempDirectory;
using testing::writeFile;
using Outcome = testing::Outcome;

// The count must not be negative: the conversion to an unsigned size would turn it into a huge
// one.
std::string blankRecords(std::int64_t count) {
  return std::string(static_cast<std::size_t>(count) * recordSize, ' ');
}

// The reader's first page begins at record 213, so 212 blank records must go before the text. With
// its 2 lines and 10087 blank records after it, that makes 10301.
TEST(Rndtool, PackAtTheFirstPageLeavesNoTextUnseen) {
  TempDirectory dir;
  writeFile(dir / "licence.txt", "GNU GENERAL PUBLIC LICENSE\nVersion 3\n");
  const std::string book = dir / "tomarind.rnd";
  const Outcome pack =
      rndtool({"pack", "--at", "213", "--pad-to", "10301", dir / "licence.txt", book});
  EXPECT_EQ(pack.status, 0) << pack.err;
  EXPECT_THAT(pack.err,
              HasSubstr("rndtool: 10301 records written (212 blank records before the "
                        "text, 2 from the text, 10087 blank records added); no changes\n"));
  EXPECT_THAT(pack.err, Not(HasSubstr("warning")));
  EXPECT_EQ(readFile(book), blankRecords(212) + rec("GNU GENERAL PUBLIC LICENSE") +
                                rec("Version 3") + blankRecords(10087));
  const Outcome check = rndtool({"check", book});
  EXPECT_EQ(check.status, 0);
  EXPECT_THAT(check.out, HasSubstr("its first page begins at record 213): all present\n"));
  EXPECT_THAT(check.out, HasSubstr("\nverdict: reads as intended\n"));

  // Packed from record 1, as a new user first tries, the first lines are never seen: both say so.
  const Outcome atOne =
      rndtool({"pack", "--force", "--pad-to", "10301", dir / "licence.txt", book});
  // The same sentence is expected word for word from pack and from check.
  const std::string hidden =
      "records 1 to 2 hold text that the reader never shows: its first page begins at record 213 "
      "(rndtool pack --at 213 puts a text's first line there)\n";
  EXPECT_THAT(atOne.err, HasSubstr("rndtool: warning: " + hidden));
  const Outcome warned = rndtool({"check", book});
  // A warning does not make the check fail; only the verdict mentions it.
  EXPECT_EQ(warned.status, 0);
  EXPECT_THAT(warned.out, HasSubstr("warning: " + hidden +
                                    "verdict: reads as intended, with 1 "
                                    "warning\n"));
}

TEST(Rndtool, PackSummaryCountsOneInTheSingular) {
  struct Case {
    std::vector<std::string> options;
    std::string text;
    std::string summary;
  };
  // Each number takes its own form: the total, the blank records before the text and those after
  // it. Zero takes the plural, as the empty text shows.
  const Case cases[] = {
      {{}, "one\n", "1 record written (1 from the text, 0 blank records added)"},
      {{}, "", "0 records written (0 from the text, 0 blank records added)"},
      {{"--at", "2"}, "one\n", "2 records written (1 blank record before the text, 1 from"},
      {{"--pad-to", "3"}, "a\nb\n", "3 records written (2 from the text, 1 blank record added)"},
  };
  for (const Case& c : cases) {
    // A new directory for each case, since pack would refuse to replace the out.rnd of the case
    // before.
    TempDirectory dir;
    std::vector<std::string> args = {"pack"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"-", dir / "out.rnd"});
    const Outcome run = rndtool(args, c.text);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("rndtool: " + c.summary)) << c.summary;
  }
}

TEST(Rndtool, CheckWarnsOfTextThatIsNeverShownWithItsRange) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::int64_t, std::string>> texts;  // record, its text
    std::int64_t records;
    std::vector<std::string> warnings;
  };
  // The cases lie right at the edges: records 213 and 10301 are still shown, 212 and 10302 are
  // not. A range goes from the first record with text to the last on that side, so text in 1 and
  // 212 alone is reported as 1 to 212.
  const Case cases[] = {
      {"text on the pages only", {{213, "first"}, {10301, "last"}}, 10301, {}},
      {"one record before the first page",
       {{7, "x"}},
       10301,
       {"warning: record 7 holds text that the reader never shows: its first page begins at "
        "record 213"}},
      {"before and after the pages",
       {{1, "a"}, {212, "b"}, {10302, "c"}, {10310, "d"}},
       10320,
       {"warning: records 1 to 212 hold text",
        "warning: records 10302 to 10310 hold text that "
        "the reader never shows: its last page ends at "
        "record 10301\n"}},
  };
  TempDirectory dir;
  for (const Case& c : cases) {
    std::string book = blankRecords(c.records);
    // Records count from one and bytes from zero: record 213 begins at byte 212 * 80 = 16960. rec
    // fills the text to a whole record, so the book keeps its length.
    for (const auto& [record, text] : c.texts)
      book.replace(static_cast<std::size_t>(record - 1) * recordSize, recordSize, rec(text));
    writeFile(dir / "book.rnd", book);
    const Outcome run = rndtool({"check", dir / "book.rnd"});
    // Even the book of 10320 records, longer than the reader shows, passes the check with warnings
    // only.
    EXPECT_EQ(run.status, 0) << c.what;
    for (const std::string& warning : c.warnings)
      EXPECT_THAT(run.out, HasSubstr(warning)) << c.what;
    // With no warnings listed, the loop above checks nothing, so their absence has to be looked
    // for here.
    if (c.warnings.empty()) {
      EXPECT_THAT(run.out, Not(HasSubstr("warning"))) << c.what;
    }
  }
}

TEST(Rndtool, ContentsListsEachEntryWithItsFirstRecord) {
  const Outcome run = rndtool({"contents"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines;
  std::istringstream text(run.out);
  for (std::string line; std::getline(text, line);)
    lines.push_back(line);
  // The lines are picked out by index below, up to 124, so a shorter list must stop the test.
  ASSERT_EQ(lines.size(), 125u);
  EXPECT_THAT(lines[0], StartsWith("  1   214  "));
  // The number takes 3 columns, the record 4, and two blanks follow each. The other five blanks
  // before 1.1 are the title's own indent.
  EXPECT_EQ(lines[3], "  4   378       1.1  Ready, set...");
  EXPECT_EQ(lines[12], " 13  1444       1.10 FYI");
  EXPECT_THAT(lines[124], StartsWith("125  9990  Appendix "));
}

TEST(Rndtool, UnpackOfRecordsPastTheEndSaysSo) {
  TempDirectory dir;
  writeFile(dir / "four.rnd", rec("one") + rec("two") + rec("three") + rec("four"));
  writeFile(dir / "empty.rnd", "");
  struct Case {
    std::string book;
    std::string range;
    std::string message;
  };
  // A range that begins past the end is an error, unlike one that only ends there. In an empty
  // book even record 1 is past the end. The message repeats the range as it was typed.
  const Case cases[] = {
      {dir / "four.rnd", "9-12", "has 4 records; --records 9-12 begins past its end"},
      {dir / "four.rnd", "5", "has 4 records; --records 5 begins past its end"},
      {dir / "empty.rnd", "1-", "has 0 records; --records 1- begins past its end"},
  };
  for (const Case& c : cases) {
    const Outcome toOutput = rndtool({"unpack", "--records", c.range, c.book});
    EXPECT_EQ(toOutput.status, 1) << c.range;
    EXPECT_EQ(toOutput.err, "rndtool: '" + c.book + "' " + c.message + "\n");
    const Outcome toFile = rndtool({"unpack", "--records", c.range, c.book, dir / "out.txt"});
    EXPECT_EQ(toFile.status, 1) << c.range;
  }
  // The refused commands that named an output file did not create it.
  EXPECT_THAT(names(dir), ::testing::ElementsAre("empty.rnd", "four.rnd"));
}

TEST(Rndtool, PackToADirectoryThatDoesNotExistSaysSoBeforeAnyChange) {
  TempDirectory dir;
  const std::string out = dir / "no-such-dir/out.rnd";
  const Outcome run = rndtool({"pack", "-", out}, "a\tb\n");
  EXPECT_EQ(run.status, 1);
  // The comparison is with the whole of the messages: a line about the tab would show that the
  // text had been worked on before the output was tried.
  EXPECT_EQ(run.err, "rndtool: cannot write '" + out + "': No such file or directory\n");
}

// Output that is counted, not kept.
class CountedOutput : public std::streambuf {
 public:
  std::size_t count() const { return count_; }

 protected:
  // The buffer has no space of its own, so a character written singly comes here. The result must
  // differ from the end-of-file value, which would tell the stream that the write failed.
  int_type overflow(int_type c) override {
    ++count_;
    return traits_type::not_eof(c);
  }
  // Claims to have taken all n bytes, so the stream sees a full success.
  std::streamsize xsputn(const char*, std::streamsize n) override {
    count_ += static_cast<std::size_t>(n);
    return n;
  }

 private:
  std::size_t count_ = 0;
};

// A text made as it is read; when it runs out, it notes how much output there was by then.
class GeneratedText : public std::streambuf {
 public:
  // The line is given out count times in a row and must not be empty, since underflow reads its
  // first character. out is kept by reference and has to outlive this object.
  GeneratedText(std::string line, std::size_t count, const CountedOutput& out)
      : line_(std::move(line)), left_(count), out_(out) {}
  std::size_t outputWhenTheTextEnded() const { return outputAtEnd_; }

 protected:
  // The stream calls this when it has used up the line. Pointing it at the start of the same
  // string again makes a text of any length with the memory of one line.
  int_type underflow() override {
    if (left_ == 0) {
      outputAtEnd_ = out_.count();
      return traits_type::eof();
    }
    --left_;
    setg(line_.data(), line_.data(), line_.data() + line_.size());
    // The conversion keeps a byte of 0xFF from looking like the end of the text.
    return traits_type::to_int_type(line_[0]);
  }

 private:
  std::string line_;
  std::size_t left_;
  const CountedOutput& out_;
  std::size_t outputAtEnd_ = 0;
};

TEST(Rndtool, PackWritesRecordsWhileItReadsTheText) {
  struct Case {
    const char* what;
    std::string line;
    std::size_t count;
    std::size_t records;
  };
  // Short lines grow into 80 bytes each. The newlines make 1000 * 2000 = 2000000 blank records.
  // The long line comes in 40 pieces of 65536 bytes without a newline, 2621440 bytes or exactly
  // 32768 records.
  const Case cases[] = {
      {"lines of words", "a few words on a line\n", 100000, 100000},
      {"blank lines", std::string(1000, '\n'), 2000, 2000000},
      {"one long line", std::string(1 << 16, 'x'), 40, (40u << 16) / recordSize},
  };
  for (const Case& c : cases) {
    // Declared before the text, which refers to it until the end of the round.
    CountedOutput counted;
    std::ostream out(&counted);
    std::ostringstream err;
    GeneratedText text(c.line, c.count, counted);
    std::istream in(&text);
    EXPECT_EQ(runRndtool({"pack", "-", "-"}, in, out, err), 0) << c.what;
    const std::size_t total = c.records * recordSize;
    EXPECT_EQ(counted.count(), total) << c.what;
    // Only what the last pieces of the text made may still wait when the text ends.
    EXPECT_GT(text.outputWhenTheTextEnded(), total / 2) << c.what;
  }
}

}  // namespace
}  // namespace zorabel
