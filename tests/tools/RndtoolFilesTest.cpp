// What rndtool may replace, what it keeps of a file it replaces, and what an interrupt leaves.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/tools/RndtoolRun.h"

namespace zorabel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::names;
using testing::readFile;
using testing::rec;
using testing::rndtool;
using testing::TempDirectory;
using testing::writeFile;
using Outcome = testing::Outcome;

// Describes the name itself: lstat does not follow a symbolic link. The result starts zeroed, so a
// name that is not there gives zeros, which the device test relies on.
struct stat lookAt(const std::string& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status;
}

// Something that is not a regular file: what names it when an expectation fails, make creates it
// at the path given, and kind is the wording rndtool must use for it in its message.
struct Node {
  const char* what;
  std::function<void(const std::string&)> make;
  const char* kind;
};

// Every way of writing to `node`, with and without --force, is refused and changes nothing.
void expectLeftAlone(const TempDirectory& dir, const Node& node) {
  const std::string path = dir / "node";
  const struct stat before = lookAt(path);
  const std::vector<std::string> namesBefore = names(dir);
  // The second command has no --force, yet must get the same message as the others: what the node
  // is counts before the question of whether it may be replaced.
  const std::vector<std::vector<std::string>> commands = {
      {"pack", "--force", dir / "text.txt", path},
      {"pack", dir / "text.txt", path},
      {"unpack", "--force", dir / "book.rnd", path},
  };
  for (const auto& command : commands) {
    const Outcome run = rndtool(command);
    EXPECT_EQ(run.status, 1) << node.what << ": " << command[1];
    EXPECT_EQ(run.err, "rndtool: '" + path + "' is " + node.kind +
                           ", not a regular file; only a regular file is ever replaced\n");
    // A node deleted and made again could have the same mode, so the inode number is compared too;
    // st_rdev says which device a device node stands for.
    const struct stat after = lookAt(path);
    EXPECT_EQ(after.st_mode, before.st_mode) << node.what;
    EXPECT_EQ(after.st_ino, before.st_ino) << node.what;
    EXPECT_EQ(after.st_rdev, before.st_rdev) << node.what;
    EXPECT_EQ(names(dir), namesBefore) << node.what << ": no temporary file is left";
  }
}

// Each test starts with a one-line text, a book of one record and a file for a link to point to.
// The book says "old" and the text "new", so the contents show whether a replacement took place.
class RndtoolFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(dir_ / "text.txt", "new\n");
    writeFile(dir_ / "book.rnd", rec("old"));
    writeFile(dir_ / "target", "target");
  }
  TempDirectory dir_;
};

TEST_F(RndtoolFiles, ForceNeverReplacesWhatIsNotARegularFile) {
  // The links are relative, so "target" and "nowhere" are looked up in the test's directory, where
  // the checks below can see whether a write went through the link.
  const Node nodes[] = {
      {"directory", [](const std::string& p) { std::filesystem::create_directory(p); },
       "a directory"},
      {"link to a file",
       [&](const std::string& p) { std::filesystem::create_symlink("target", p); },
       "a symbolic link"},
      {"link to standard output",
       [](const std::string& p) { std::filesystem::create_symlink("/proc/self/fd/1", p); },
       "a symbolic link"},
      {"dangling link", [](const std::string& p) { std::filesystem::create_symlink("nowhere", p); },
       "a symbolic link"},
      {"FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, "a FIFO"},
  };
  for (const Node& node : nodes) {
    node.make(dir_ / "node");
    expectLeftAlone(dir_, node);
    EXPECT_EQ(readFile(dir_ / "target"), "target");
    // This removes a link and not what it points to, which frees the name for the next node.
    std::filesystem::remove(dir_ / "node");
  }
  // Writing through the dangling link would have created this file.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "nowhere"));
}

TEST_F(RndtoolFiles, ForceNeverReplacesADeviceNode) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "making a device node needs root";
  const Node nodes[] = {
      {"character device (full)",
       [](const std::string& p) { ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 7)); },
       "a character device"},
      {"block device",
       [](const std::string& p) { ::mknod(p.c_str(), S_IFBLK | 0600, makedev(7, 0)); },
       "a block device"},
  };
  for (const Node& node : nodes) {
    node.make(dir_ / "node");
    // Making the node can fail even for root, and lookAt would then give zeros. Stopping here
    // keeps a missing node from being tested as if it were a device.
    ASSERT_NE(lookAt(dir_ / "node").st_rdev, 0u) << node.what;
    expectLeftAlone(dir_, node);
    std::filesystem::remove(dir_ / "node");
  }
}

TEST_F(RndtoolFiles, ForceKeepsThePermissionsOfTheFileItReplaces) {
  const std::string book = dir_ / "book.rnd";
  // 0444 lets nobody write to the file, and still --force must replace it and give the new file
  // the same mode. From the second round on, the book replaced is the one the round before wrote.
  for (const mode_t mode : {0444, 0640, 0600}) {
    ::chmod(book.c_str(), mode);
    const Outcome run = rndtool({"pack", "--force", dir_ / "text.txt", book});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(book), rec("new"));
    // The mask drops the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(lookAt(book).st_mode & 07777, mode);
  }
}

TEST_F(RndtoolFiles, ForceKeepsTheOwnerOfTheFileItReplaces) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "giving a file to another owner needs root";
  const std::string book = dir_ / "book.rnd";
  ::chmod(book.c_str(), 0640);
  // The numbers need no account behind them; they only have to differ from the owner that a file
  // newly made by root would get.
  ASSERT_EQ(::chown(book.c_str(), 1234, 5678), 0);
  // The book is input and output at once, so its records must have been read before the text takes
  // its place.
  EXPECT_EQ(rndtool({"unpack", "--force", book, book}).status, 0);
  EXPECT_EQ(readFile(book), "old\n");
  EXPECT_EQ(lookAt(book).st_uid, 1234u);
  EXPECT_EQ(lookAt(book).st_gid, 5678u);
  EXPECT_EQ(lookAt(book).st_mode & 07777, 0640u);
}

TEST_F(RndtoolFiles, AFileWithAnotherHardLinkIsLeftAlone) {
  const std::string book = dir_ / "book.rnd";
  // Putting a new file under one of the names would leave the other name with the old contents, so
  // rndtool refuses even with --force.
  std::filesystem::create_hard_link(book, dir_ / "shared.rnd");
  const Outcome run = rndtool({"pack", "--force", dir_ / "text.txt", book});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("rndtool: '" + book + "' has 2 hard links; it is left as it is"));
  EXPECT_EQ(readFile(book), rec("old"));
  EXPECT_EQ(lookAt(book).st_nlink, 2u) << "the link is not parted";
  // The directory holds the three files of the fixture and the second link, and no temporary file.
  EXPECT_THAT(names(dir_), ElementsAre("book.rnd", "shared.rnd", "target", "text.txt"));
}

// The temporary file beside the output must fit in a name too, however long the output's is.
TEST_F(RndtoolFiles, WritesAnOutputWhoseNameIsAsLongAsANameMayBe) {
  // A temporary name is built as a dot, the output's name, another dot and more, as the interrupt
  // test below sees. For a name of 255, the most that common Linux file systems take, that would
  // be 257 or longer, so the name has to be shortened.
  for (const std::size_t length : {247u, 248u, 255u}) {
    const std::string book = dir_ / std::string(length, 'b');
    const std::string text = dir_ / std::string(length, 't');
    const Outcome packed = rndtool({"pack", dir_ / "text.txt", book});
    EXPECT_EQ(packed.status, 0) << length << ": " << packed.err;
    EXPECT_EQ(readFile(book), rec("new")) << length;
    writeFile(text, "existing");
    const Outcome unpacked = rndtool({"unpack", "--force", book, text});
    EXPECT_EQ(unpacked.status, 0) << length << ": " << unpacked.err;
    EXPECT_EQ(readFile(text), "new\n") << length;
    // Three files come from the fixture and two from this round; both are removed below so that
    // the next round counts from three again.
    EXPECT_EQ(names(dir_).size(), 5u) << length << ": no temporary file is left";
    std::filesystem::remove(book);
    std::filesystem::remove(text);
  }
}

// A pack from a FIFO that the test feeds, in a child process, stopped part way by a signal.
struct Interrupt {
  int signal;
  bool ignored;  // the signal is ignored, as under nohup
};

// GoogleTest finds this function by the argument's type and uses it to show the parameter in its
// messages, where it would otherwise print raw bytes.
void PrintTo(const Interrupt& interrupt, std::ostream* out) {
  *out << strsignal(interrupt.signal) << (interrupt.ignored ? " (ignored)" : "");
}

// The child and the FIFO's writing end, both given up however the test ends.
struct FedChild {
  pid_t pid = -1;
  int text = -1;
  int status = 0;
  bool reaped = false;
  // Setting the descriptor to -1 makes a second call harmless: the test may close the text early,
  // and the destructor closes it again.
  void closeText() {
    if (text >= 0)
      ::close(text);
    text = -1;
  }
  // Waits until the child has ended and keeps its wait status. reaped becomes true only when
  // waitpid returns this very child.
  bool reap() {
    reaped = ::waitpid(pid, &status, 0) == pid;
    return reaped;
  }
  // The kill comes first so that the wait at the end cannot last for ever. The test of pid
  // matters: after a failed fork it is -1, and kill would take that to mean every process it may
  // signal.
  ~FedChild() {
    if (pid > 0 && !reaped)
      ::kill(pid, SIGKILL);
    closeText();
    if (pid > 0 && !reaped)
      reap();
  }
};

class RndtoolInterrupted : public ::testing::TestWithParam<Interrupt> {};

TEST_P(RndtoolInterrupted, RemovesItsTemporaryFileAndEndsAsTheSignalWould) {
  const Interrupt interrupt = GetParam();
  TempDirectory dir;
  const std::string fifo = dir / "text.fifo";
  const std::string book = dir / "book.rnd";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  FedChild child;
  child.pid = ::fork();
  ASSERT_GE(child.pid, 0);
  // The child leaves through _exit, so neither the destructors of the objects copied by fork nor
  // the rest of the test run in it.
  if (child.pid == 0) {
    // An ignored signal stays ignored across fork, so the child sets the disposition it is to be
    // tested with, whatever the test program was started with.
    std::signal(interrupt.signal, interrupt.ignored ? SIG_IGN : SIG_DFL);
    const rlimit noCore{0, 0};  // SIGXFSZ would leave a core file behind
    ::setrlimit(RLIMIT_CORE, &noCore);
    // A signal blocked in the parent would be blocked in the child too, and stay pending instead
    // of stopping the pack.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::_exit(rndtool({"pack", fifo, book}).status);
  }
  // The output's temporary file is made before the text is opened, so it is there once the
  // FIFO is open at both ends.
  child.text = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(child.text, 0);
  // With its newline the line has 80 bytes. 10000 of them make 800000, far more than a pipe holds
  // by default, so when the last write returns the child has read most of the text and is in the
  // middle of its work.
  const std::string lines = std::string(79, 'w') + "\n";
  for (int i = 0; i < 10000; ++i) {
    ASSERT_EQ(::write(child.text, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  }
  const std::vector<std::string> during = names(dir);
  // The two names are the FIFO and the temporary file; the book's own name must not exist yet. A
  // dot sorts before a letter, so the temporary file is the first.
  ASSERT_EQ(during.size(), 2u);
  EXPECT_THAT(during[0], ::testing::StartsWith(".book.rnd."));
  ::kill(child.pid, interrupt.signal);
  // When the signal is not ignored, the writing end stays open, so that the child cannot end by
  // reaching the end of the text.
  if (interrupt.ignored)
    child.closeText();  // the pack goes on to the end of the text
  ASSERT_TRUE(child.reap());
  if (interrupt.ignored) {
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0);
    EXPECT_THAT(names(dir), ElementsAre("book.rnd", "text.fifo"));
    EXPECT_EQ(std::filesystem::file_size(book), 10000 * recordSize);
  } else {
    // The child must die of the signal itself, not exit with a status, so that whoever started it
    // can see that it was interrupted.
    EXPECT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == interrupt.signal)
        << child.status;
    EXPECT_THAT(names(dir), ElementsAre("text.fifo"));
  }
}

// SIGHUP comes twice: once with its default action, and once ignored, where the pack must finish.
INSTANTIATE_TEST_SUITE_P(Signals, RndtoolInterrupted,
                         ::testing::Values(Interrupt{SIGTERM, false}, Interrupt{SIGINT, false},
                                           Interrupt{SIGHUP, false}, Interrupt{SIGPIPE, false},
                                           Interrupt{SIGXFSZ, false}, Interrupt{SIGHUP, true}));

}  // namespace
}  // namespace zorabel
