// The reader against ncurses' own library on every entry of this machine's database, as it
// is and compiled again by tic in each number format.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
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
using testing::TempDirectory;

const char* const systemDirectories[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

// Every entry's name in a database directory: the files of its one-letter (or hexadecimal)
// directories.
std::set<std::string> namesIn(const std::filesystem::path& database) {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& leaf : std::filesystem::directory_iterator(database, error)) {
    if (!leaf.is_directory())
      continue;
    for (const auto& file : std::filesystem::directory_iterator(leaf.path(), error))
      names.insert(file.path().filename().string());
  }
  return names;
}

std::set<std::string> systemNames() {
  std::set<std::string> names;
  for (const char* directory : systemDirectories)
    names.merge(namesIn(directory));
  return names;
}

// Both lookups see the system's directories alone: no TERMINFO, TERMINFO_DIRS or
// ~/.terminfo of whoever runs the tests. libtinfo reads HOME once, so it is set for good.
class TerminfoDatabase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new TempDirectory;
    setenv("HOME", home_->path().c_str(), 1);
    unsetenv("TERMINFO");
    unsetenv("TERMINFO_DIRS");
  }
  static void TearDownTestSuite() {
    delete home_;
    home_ = nullptr;
  }

  // The names whose values differ, with both readings.
  static std::vector<std::string> differences(const std::set<std::string>& names) {
    std::vector<std::string> found;
    for (const std::string& name : names) {
      const std::string ours = describe(readTerminfo(name));
      const std::string ncurses = describe(testing::libtinfoValues(name));
      if (ours != ncurses)
        found.push_back(name + ": read " + ours + ", libtinfo " + ncurses);
    }
    return found;
  }

 private:
  static inline TempDirectory* home_ = nullptr;
};

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines)
    text += "\n  " + line;
  return text;
}

TEST_F(TerminfoDatabase, EveryEntryOfThisMachineReadsAsLibtinfoReadsIt) {
  const std::set<std::string> names = systemNames();
  if (names.empty())
    GTEST_SKIP() << "no terminfo database on this machine";
  EXPECT_EQ(joined(differences(names)), "");
}

// The file setupterm would read for `name`: the first system directory that has it.
std::optional<std::filesystem::path> systemFileOf(const std::string& name) {
  for (const char* directory : systemDirectories) {
    const std::filesystem::path file = std::filesystem::path(directory) / name.substr(0, 1) / name;
    if (std::filesystem::exists(file))
      return file;
  }
  return std::nullopt;
}

// One name of each distinct entry, however many names and links it has.
std::vector<std::string> oneNamePerEntry(const std::set<std::string>& names) {
  std::vector<std::string> chosen;
  std::set<std::pair<dev_t, ino_t>> seen;
  for (const std::string& name : names) {
    const auto file = systemFileOf(name);
    struct stat status {};
    if (!file || stat(file->c_str(), &status) != 0)
      continue;
    if (seen.insert({status.st_dev, status.st_ino}).second)
      chosen.push_back(name);
  }
  return chosen;
}

// The entries as source, each with every capability on a line of its own and no use=.
std::optional<std::string> sourceOf(const std::vector<std::string>& names,
                                    const TempDirectory& work) {
  std::ofstream list(work / "names");
  for (const auto& name : names)
    list << name << "\n";
  list.close();
  const std::string command = "while IFS= read -r name; do infocmp -x -1 \"$name\"; done < " +
                              testing::shellQuoted(work / "names") + " 2>/dev/null";
  return testing::outputOf(command);
}

// A numeric capability's line, "\tcolors#256," or "\tpairs#0x10000,": its name and value.
std::optional<std::pair<std::string, long long>> numberLine(const std::string& line) {
  const std::size_t hash = line.find('#');
  if (line.empty() || line[0] != '\t' || hash == std::string::npos || line.back() != ',' ||
      line.find_first_of("=@") < hash)
    return std::nullopt;
  return std::pair(line.substr(1, hash - 1),
                   std::stoll(line.substr(hash + 1, line.size() - hash - 2), nullptr, 0));
}

bool isNamesLine(const std::string& line) {
  return !line.empty() && line[0] != '\t' && line[0] != '#';
}

// tic writes 16-bit numbers unless one is too large for them: in that source every such
// number is cut to the largest they hold, as readers of the older format see it.
std::string withSixteenBitNumbers(const std::string& source) {
  std::istringstream in(source);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (const auto number = numberLine(line); number && number->second > 32767)
      line = "\t" + number->first + "#32767,";
    out += line + "\n";
  }
  return out;
}

// ...and 32-bit numbers once one is: wnum, a capability the reader does not read, is made
// larger in every entry.
std::string withThirtyTwoBitNumbers(const std::string& source) {
  std::istringstream in(source);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (const auto number = numberLine(line); number && number->first == "wnum")
      continue;
    out += line + "\n";
    if (isNamesLine(line))
      out += "\twnum#65536,\n";
  }
  return out;
}

// Each entry's first name, as the source gives it.
std::vector<std::string> firstNames(const std::string& source) {
  std::vector<std::string> names;
  std::istringstream in(source);
  for (std::string line; std::getline(in, line);) {
    if (isNamesLine(line))
      names.push_back(line.substr(0, line.find_first_of("|,")));
  }
  return names;
}

int magicOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const int low = in.get();
  const int high = in.get();
  return low | high << 8;
}

struct Format {
  const char* name;
  const char* directory;
  std::string (*rewrite)(const std::string&);
  int magic;
};

TEST_F(TerminfoDatabase, EveryEntryCompiledAgainInEitherNumberFormatReadsAsLibtinfoReadsIt) {
  const std::vector<std::string> entries = oneNamePerEntry(systemNames());
  if (entries.empty())
    GTEST_SKIP() << "no terminfo database on this machine";
  const TempDirectory work;
  const auto source = sourceOf(entries, work);
  ASSERT_TRUE(source) << "infocmp failed";
  const Format formats[] = {{"16-bit numbers", "legacy", withSixteenBitNumbers, 0432},
                            {"32-bit numbers", "wide", withThirtyTwoBitNumbers, 01036}};
  for (const auto& format : formats) {
    const std::string database = work / format.directory;
    const std::string sourceFile = database + ".src";
    testing::writeFile(sourceFile, format.rewrite(*source));
    ASSERT_TRUE(testing::ticCompile(sourceFile, database)) << format.name;
    const std::set<std::string> names = namesIn(database);
    for (const auto& name : firstNames(*source))
      EXPECT_TRUE(names.contains(name)) << name << " was not compiled, " << format.name;
    for (const auto& name : names) {
      const auto file = std::filesystem::path(database) / name.substr(0, 1) / name;
      EXPECT_EQ(magicOf(file), format.magic) << name << " in " << format.name;
    }
    setenv("TERMINFO", database.c_str(), 1);
    EXPECT_EQ(joined(differences(names)), "") << format.name;
    unsetenv("TERMINFO");
  }
}

}  // namespace
}  // namespace zorabel
