// Where the reader looks for a terminal's entry: the order of the files it tries, then the
// same rules on real directories, where ncurses' own library must find the same entry.
#include "hosts/terminal/TerminfoPlaces.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness/TempDirectory.h"
#include "hosts/terminal/Terminfo.h"
#include "tests/terminal/TerminfoTesting.h"

namespace zorabel {
namespace {

using testing::describe;
using testing::EnvironmentChanges;
using testing::TempDirectory;

// Checks the search for an entry twice: as a list of file names computed from given variables, and
// on real directories under a temporary root. For the second, tic compiles small entries whose
// number of colours tells which directory was read. The variables are set for the length of a case
// and restored afterwards, and the result is compared with the expected colours and with libtinfo
// or infocmp. The expected lists hold two files for each directory, the first-letter one before
// the hexadecimal one, and several tests count on that pairing.
std::vector<std::string> bothLayouts(const std::string& directory, const std::string& term) {
  char hexadecimal[3];
  // The cast matters for bytes above 0x7f. Where char is signed, 0xe9 would widen to a negative
  // number and print as ffffffe9, cut to ff by the buffer.
  std::snprintf(hexadecimal, sizeof hexadecimal, "%02x", static_cast<unsigned char>(term[0]));
  return {directory + "/" + term[0] + "/" + term, directory + "/" + hexadecimal + "/" + term};
}

// Both files of one directory come before those of the next, so a directory's rank outweighs its
// layout.
std::vector<std::string> filesIn(const std::vector<std::string>& directories,
                                 const std::string& term) {
  std::vector<std::string> files;
  for (const auto& directory : directories) {
    for (auto& file : bothLayouts(directory, term))
      files.push_back(std::move(file));
  }
  return files;
}

struct PlacesCase {
  const char* name;
  // The members are given in the order TERMINFO, HOME, TERMINFO_DIRS. An empty optional is an
  // unset variable, which differs from one set to an empty string.
  TerminfoPlaces places;
  std::vector<std::string> directories;  // in the order they are searched
};

TEST(TerminfoPlaces, DirectoriesAreSearchedInTheOrderNcursesSearchesThem) {
  const std::vector<std::string> system = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  // Takes its list by value and appends the system's directories, which come last when no element
  // of TERMINFO_DIRS is empty.
  auto then = [&](std::vector<std::string> first) {
    first.insert(first.end(), system.begin(), system.end());
    return first;
  };
  const PlacesCase cases[] = {
      {"nothing set: the system's", {}, system},
      {"TERMINFO first", {"/t", std::nullopt, std::nullopt}, then({"/t"})},
      {"an empty TERMINFO is not the current directory", {"", std::nullopt, std::nullopt}, system},
      {"~/.terminfo by HOME", {std::nullopt, "/h", std::nullopt}, then({"/h/.terminfo"})},
      {"an empty HOME is the root's", {std::nullopt, "", std::nullopt}, then({"/.terminfo"})},
      {"each of TERMINFO_DIRS", {std::nullopt, std::nullopt, "/a:/b"}, then({"/a", "/b"})},
      // Which leaves it among the first; it is not searched twice.
      {"an empty element is the default directory",
       {std::nullopt, std::nullopt, "/a::/b"},
       {"/a", "/etc/terminfo", "/b", "/lib/terminfo", "/usr/share/terminfo"}},
      {"an empty element at either end",
       {std::nullopt, std::nullopt, "/a:"},
       {"/a", "/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}},
      {"a TERMINFO_DIRS set empty lists nothing", {std::nullopt, std::nullopt, ""}, system},
      {"all of them, in order", {"/t", "/h", "/a:/b"}, then({"/t", "/h/.terminfo", "/a", "/b"})},
  };
  // Whole lists are compared, so a directory searched twice or one too many fails as well as a
  // wrong order.
  for (const auto& c : cases)
    EXPECT_EQ(terminfoFilesFor("xterm", c.places), filesIn(c.directories, "xterm")) << c.name;
}

TEST(TerminfoPlaces, TheHexadecimalLayoutNamesTheFirstByte) {
  const TerminfoPlaces places{"/t", std::nullopt, std::nullopt};
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"xterm", "/t/78/xterm"}, {"A", "/t/41/A"}, {"\xe9tc", "/t/e9/\xe9tc"}};
  // TERMINFO's directory comes first and its hexadecimal file is the second of the pair, hence
  // index 1. For xterm, 'x' is byte 0x78.
  for (const auto& [term, file] : cases)
    EXPECT_EQ(terminfoFilesFor(term, places).at(1), file) << term;
}

TEST(TerminfoPlaces, NamesThatWouldBePathsAreNotLookedUp) {
  // All three variables are set, so an empty list can only come from the name.
  const TerminfoPlaces places{"/t", "/h", "/a"};
  const std::string longest(longestTerminfoName, 'x');
  const std::vector<std::string> refused = {"",          "/etc/passwd", "../../etc/passwd",
                                            "x/../../y", ".",           "..",
                                            ".hidden",   "a:b",         longest + "x"};
  for (const auto& term : refused)
    EXPECT_TRUE(terminfoFilesFor(term, places).empty()) << "'" << term << "'";
  // The limit itself is allowed, while one character more is among the refused names above.
  EXPECT_FALSE(terminfoFilesFor(longest, places).empty());
  // A dot is refused at the start of a name, not elsewhere in it.
  EXPECT_FALSE(terminfoFilesFor("xterm.", places).empty());
}

// The process's environment changed for a while, as a lookup case needs it.
class EnvironmentOverride {
 public:
  // Each name should occur once in changes. A second mention would save the value just set here,
  // and the destructor would put that one back last.
  explicit EnvironmentOverride(const EnvironmentChanges& changes) {
    for (const auto& [name, value] : changes) {
      const char* before = std::getenv(name.c_str());
      // The old value is copied into a string before the variable is set, since setenv may
      // invalidate what getenv returned.
      saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
      set(name, value);
    }
  }
  ~EnvironmentOverride() {
    for (const auto& [name, value] : saved_)
      set(name, value);
  }
  // A copy would restore the variables a second time, at the end of its own life.
  EnvironmentOverride(const EnvironmentOverride&) = delete;
  EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

 private:
  // No value removes the variable, while an empty string sets it to nothing. The lookup treats the
  // two differently for HOME.
  static void set(const std::string& name, const std::optional<std::string>& value) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  EnvironmentChanges saved_;
};

// The first letter decides the paths the tests build by hand: z in the first-letter layout, 7a in
// the hexadecimal one.
constexpr const char* testTerm = "zorabel-lookup-test";

// Where a case puts its entries, under one temporary root.
enum class Place { terminfo, home, dirsFirst, dirsSecond };

// Only names the directory and does not create it, so a case can point a variable at a place that
// is not there.
std::string directoryOf(const TempDirectory& root, Place place) {
  switch (place) {
    case Place::terminfo:
      return root / "terminfo";
    case Place::home:
      // The variable HOME is set to the parent, root/home, and the search adds .terminfo itself.
      return root / "home/.terminfo";
    case Place::dirsFirst:
      return root / "first";
    case Place::dirsSecond:
      return root / "second";
  }
  return {};
}

// An entry whose colours tell where it was found; a generic one is never found.
void compileEntryAt(const TempDirectory& root, Place place, const std::string& term, int colours,
                    bool generic = false) {
  // The same source file is written anew for each entry, which works because tic has finished
  // before the next call.
  const std::string source = root / "entry.src";
  testing::writeFile(source, term + "|where a lookup ends,\n\tcolors#" + std::to_string(colours) +
                                 (generic ? ", gn" : "") + ",\n");
  // A failed assertion leaves only this helper, not the test that called it.
  ASSERT_TRUE(testing::ticCompile(source, directoryOf(root, place)));
}

struct Entry {
  Place place;
  int colours;
  bool generic = false;
};

// The variables a case sets, the root's directories standing for their names.
struct Setting {
  const char* variable;
  std::optional<std::string> value;  // "@first", "@home"...: the case's directory
};

struct LookupCase {
  const char* name;
  std::vector<Entry> entries;
  std::vector<Setting> settings;
  // Empty when the lookup must find nothing.
  std::optional<int> colours;  // of the entry that must be found
};

// Replaces every placeholder, also within a list: "@first::@second" becomes both full paths with
// the empty element kept between them.
std::string expanded(const TempDirectory& root, const std::string& value) {
  const std::pair<const char*, std::string> names[] = {
      {"@terminfo", directoryOf(root, Place::terminfo)},
      {"@home", root / "home"},
      {"@first", directoryOf(root, Place::dirsFirst)},
      {"@second", directoryOf(root, Place::dirsSecond)}};
  std::string out = value;
  for (const auto& [name, path] : names) {
    // The search starts again from the beginning after each replacement. It ends because the
    // root's path contains none of the placeholders.
    for (std::size_t at; (at = out.find(name)) != std::string::npos;)
      out.replace(at, std::string(name).size(), path);
  }
  return out;
}

// All three variables are always listed, and those a case does not mention are unset, so nothing
// from the environment of the test run decides a lookup. Their order here is relied on where they
// are taken by index.
EnvironmentChanges changesFor(const TempDirectory& root, const std::vector<Setting>& settings) {
  EnvironmentChanges changes = {
      {"TERMINFO", std::nullopt}, {"TERMINFO_DIRS", std::nullopt}, {"HOME", std::nullopt}};
  for (const auto& setting : settings) {
    for (auto& [variable, value] : changes) {
      // Compares the text, as variable is a std::string. A setting for a name outside these three
      // would have no effect.
      if (variable == setting.variable)
        value = setting.value ? std::optional(expanded(root, *setting.value)) : std::nullopt;
    }
  }
  return changes;
}

TEST(TerminfoLookup, FindsTheEntryNcursesFinds) {
  const LookupCase cases[] = {
      {"TERMINFO", {{Place::terminfo, 11}}, {{"TERMINFO", "@terminfo"}}, 11},
      {"TERMINFO before ~/.terminfo",
       {{Place::terminfo, 11}, {Place::home, 22}},
       {{"TERMINFO", "@terminfo"}, {"HOME", "@home"}},
       11},
      {"~/.terminfo when TERMINFO has no such entry",
       {{Place::home, 22}},
       {{"TERMINFO", "@terminfo"}, {"HOME", "@home"}},
       22},
      {"no ~/.terminfo without HOME", {{Place::home, 22}}, {}, std::nullopt},
      {"~/.terminfo before TERMINFO_DIRS",
       {{Place::home, 22}, {Place::dirsFirst, 33}},
       {{"HOME", "@home"}, {"TERMINFO_DIRS", "@first"}},
       22},
      {"TERMINFO_DIRS in its order",
       {{Place::dirsFirst, 33}, {Place::dirsSecond, 44}},
       {{"TERMINFO_DIRS", "@first:@second"}},
       33},
      {"TERMINFO_DIRS' later directory",
       {{Place::dirsSecond, 44}},
       {{"TERMINFO_DIRS", "@first:@second"}},
       44},
      {"an empty element among others",
       {{Place::dirsSecond, 44}},
       {{"TERMINFO_DIRS", "@first::@second"}},
       44},
      {"not found anywhere", {}, {{"TERMINFO", "@terminfo"}}, std::nullopt},
      // setupterm refuses the entry it found, rather than looking on.
      {"a generic terminal's entry before another",
       {{Place::terminfo, 11, true}, {Place::dirsFirst, 33}},
       {{"TERMINFO", "@terminfo"}, {"TERMINFO_DIRS", "@first"}},
       std::nullopt},
  };
  for (const auto& c : cases) {
    const TempDirectory root;
    // HOME may point here in a case without an entry in ~/.terminfo, so the directory exists
    // either way.
    std::filesystem::create_directories(root / "home");
    for (const auto& entry : c.entries)
      compileEntryAt(root, entry.place, testTerm, entry.colours, entry.generic);
    const EnvironmentChanges changes = changesFor(root, c.settings);
    const auto ncurses = testing::libtinfoValuesAfresh(testTerm, changes);
    // Declared after root, so the variables are restored before root goes out of scope at the end
    // of each round.
    const EnvironmentOverride environment(changes);
    const auto ours = readTerminfo(testTerm);
    // The expected colours are checked as well as the agreement with libtinfo, which alone would
    // also hold if both found the wrong entry or none.
    EXPECT_EQ(ours ? std::optional(ours->colours) : std::nullopt, c.colours) << c.name;
    EXPECT_EQ(describe(ours), describe(ncurses)) << c.name << ": as libtinfo";
  }
}

TEST(TerminfoLookup, AFileThatIsNoEntryDoesNotHideOneFurtherOn) {
  struct Case {
    const char* name;
    // Puts something other than an entry at the path where the lookup goes first.
    void (*spoil)(const std::string& file);
    bool libtinfoToo;  // libtinfo would wait for ever on a FIFO
  };
  const Case cases[] = {
      {"garbage", [](const std::string& f) { testing::writeFile(f, "not an entry at all"); }, true},
      {"empty", [](const std::string& f) { testing::writeFile(f, ""); }, true},
      {"a directory", [](const std::string& f) { std::filesystem::create_directory(f); }, true},
      {"a FIFO", [](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); }, false},
  };
  for (const auto& c : cases) {
    const TempDirectory root;
    // The sound entry is in TERMINFO_DIRS, searched after TERMINFO, so reading 33 colours proves
    // that the lookup went on past the spoilt file.
    compileEntryAt(root, Place::dirsFirst, testTerm, 33);
    const std::string spoilt = directoryOf(root, Place::terminfo) + "/z/" + testTerm;
    // tic made no directory under TERMINFO in this case, so the one for the letter z has to be
    // created by hand.
    std::filesystem::create_directories(directoryOf(root, Place::terminfo) + "/z");
    c.spoil(spoilt);
    const EnvironmentChanges changes =
        changesFor(root, {{"TERMINFO", "@terminfo"}, {"TERMINFO_DIRS", "@first"}});
    const EnvironmentOverride environment(changes);
    const auto ours = readTerminfo(testTerm);
    // -1 stands for no entry found, so a failure prints a number in either case.
    EXPECT_EQ(ours ? ours->colours : -1, 33) << c.name;
    if (c.libtinfoToo) {
      EXPECT_EQ(describe(ours), describe(testing::libtinfoValuesAfresh(testTerm, changes)))
          << c.name << ": as libtinfo";
    }
  }
}

// Debian's ncurses reads the first-letter layout only; others, for file systems blind to
// case, the hexadecimal one, which the reader looks in as well.
TEST(TerminfoLookup, TheHexadecimalLayoutIsReadAfterTheFirstLetterOne) {
  const TempDirectory root;
  const std::string terminfo = directoryOf(root, Place::terminfo);
  compileEntryAt(root, Place::terminfo, testTerm, 11);
  std::filesystem::create_directories(terminfo + "/7a");
  // Moving the file leaves nothing under z, so the first read can only succeed through 7a.
  std::filesystem::rename(terminfo + "/z/" + testTerm, terminfo + "/7a/" + testTerm);
  const EnvironmentOverride environment(changesFor(root, {{"TERMINFO", "@terminfo"}}));
  const auto alone = readTerminfo(testTerm);
  EXPECT_EQ(alone ? alone->colours : -1, 11) << "the hexadecimal layout alone";
  // This puts a new file under z, while the one with 11 colours stays under 7a. Reading 22 shows
  // that the first-letter file wins.
  compileEntryAt(root, Place::terminfo, testTerm, 22);
  const auto both = readTerminfo(testTerm);
  EXPECT_EQ(both ? both->colours : -1, 22) << "both layouts";
}

// An entry placed where such a name would lead stays unread: nothing outside a database's
// directories is read, whatever the name.
TEST(TerminfoLookup, ANameThatIsAPathReadsNothing) {
  const TempDirectory root;
  const std::string terminfo = directoryOf(root, Place::terminfo);
  const std::string source = root / "outside.src";
  testing::writeFile(source, "outside|an entry outside the database,\n\tcolors#11,\n");
  ASSERT_TRUE(testing::ticCompile(source, root / "elsewhere"));
  std::filesystem::create_directories(terminfo);
  // For the name ".outside" the first letter is a dot, so the joined path TERMINFO/./.outside
  // leads to exactly this file.
  std::filesystem::copy_file(root / "elsewhere/o/outside", terminfo + "/.outside");
  {
    // The control case: the entry reads well when its directory is given openly, so the refusals
    // below are due to the names. Its scope ends before the next override begins.
    const EnvironmentOverride environment(
        changesFor(root, {{"TERMINFO", "@terminfo/../elsewhere"}}));
    ASSERT_TRUE(readTerminfo("outside")) << "the entry itself is sound";
  }
  const EnvironmentOverride environment(changesFor(root, {{"TERMINFO", "@terminfo"}}));
  // Read as ncurses joins them: TERMINFO/first letter/name.
  for (const char* term : {"../elsewhere/o/outside", "/../elsewhere/o/outside", ".outside"})
    EXPECT_FALSE(readTerminfo(term)) << term;
}

// The directories of `files` that exist, each once however it is reached, as infocmp -D
// lists them.
std::vector<std::string> existingDirectories(const std::vector<std::string>& files) {
  std::vector<std::string> directories;
  std::vector<std::pair<dev_t, ino_t>> seen;
  // Files come in pairs for one directory, so every second one is enough.
  for (std::size_t i = 0; i < files.size(); i += 2) {
    // Two steps up from /t/x/xterm is /t, the database directory.
    const std::string directory =
        std::filesystem::path(files[i]).parent_path().parent_path().string();
    struct stat status {};
    if (stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
      continue;
    // stat follows links, so a link and its target give the same device and inode and are listed
    // once, under the name met first.
    const std::pair<dev_t, ino_t> identity{status.st_dev, status.st_ino};
    if (std::find(seen.begin(), seen.end(), identity) != seen.end())
      continue;
    seen.push_back(identity);
    directories.push_back(directory);
  }
  return directories;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the line ends, and a final newline adds no empty line to the list.
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// What an empty element stands for, among the rest, is what ncurses itself says it searches.
TEST(TerminfoLookup, SearchesTheDirectoriesNcursesListsInItsOrder) {
  const TempDirectory root;
  // Empty directories are enough, because only the list of directories is compared and no entry is
  // read.
  for (const char* directory : {"terminfo", "home/.terminfo", "first", "second"})
    std::filesystem::create_directories(root / directory);
  const std::vector<std::vector<Setting>> cases = {
      {},
      {{"TERMINFO", "@terminfo"}, {"HOME", "@home"}, {"TERMINFO_DIRS", "@first:@second"}},
      {{"TERMINFO_DIRS", ":@first"}},
      {{"TERMINFO_DIRS", "@first::@second"}},
      {{"TERMINFO_DIRS", "@first:"}},
      {{"TERMINFO_DIRS", "@second:/usr/share/terminfo:@first"}},
      {{"TERMINFO_DIRS", ""}, {"TERMINFO", ""}},
  };
  for (const auto& settings : cases) {
    const EnvironmentChanges changes = changesFor(root, settings);
    // The two are collected apart because env takes its -u options before the assignments. With
    // nothing set, the command is "env -u TERMINFO -u TERMINFO_DIRS -u HOME infocmp -D".
    std::string unset, set;
    for (const auto& [variable, value] : changes) {
      if (value)
        set += " " + variable + "=" + testing::shellQuoted(*value);
      else
        unset += " -u " + variable;
    }
    const std::string command = "env" + unset + set;
    const auto listed = testing::outputOf(command + " infocmp -D");
    ASSERT_TRUE(listed) << command;
    // changes holds TERMINFO, TERMINFO_DIRS, HOME, but the members of TerminfoPlaces go TERMINFO,
    // HOME, TERMINFO_DIRS, hence the indices 0, 2, 1.
    const TerminfoPlaces places{changes[0].second, changes[2].second, changes[1].second};
    EXPECT_EQ(existingDirectories(terminfoFilesFor("xterm", places)), linesOf(*listed)) << command;
  }
}

}  // namespace
}  // namespace zorabel
