// The book file beside other programs that use the same file: opening it to read must not
// disturb them, nor be refused because of them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "book/BookFile.h"
#include "harness/TempDirectory.h"

namespace zorabel {
namespace {

using testing::TempDirectory;
using testing::writeFile;

constexpr char greeting[] = "hello";

FailureCode openFailure(const std::string& directory) {
  BookFile book;
  try {
    book.openBookFile(directory);
  } catch (const Failure& failure) {
    return failure.code();
  }
  return FailureCode{};
}

// True once `pid` is blocked in an open (as a FIFO's end waiting for its partner is). A
// loaded machine may take long to get the child there; the minute only ends a child that
// never does.
bool waitUntilBlockedInOpen(pid_t pid) {
  const std::string openat = std::to_string(SYS_openat) + " ";
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string line;
    std::getline(in, line);
    if (line.rfind(openat, 0) == 0)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// A child process at one end of a FIFO, blocked in its open until the other end opens.
// Undisturbed, the reader reads the message and the writer writes it; both exit 0. A
// reader that gets end of file exits 1; a writer whose reader went away dies of SIGPIPE.
class FifoEnd {
 public:
  enum class Kind { reader, writer };

  FifoEnd(const std::string& path, Kind kind) : path_(path), kind_(kind) {
    pid_ = fork();
    if (pid_ == 0)
      _exit(kind == Kind::reader ? readOnce(path) : writeOnce(path));
  }
  ~FifoEnd() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }

  bool stillWaiting() {
    int status = 0;
    return waitpid(pid_, &status, WNOHANG) == 0;
  }

  // Plays the other end, never waiting on a child that has already gone; its wait status.
  int meet() {
    const bool childReads = kind_ == Kind::reader;
    const int fd = open(path_.c_str(), (childReads ? O_WRONLY : O_RDONLY) | O_NONBLOCK);
    if (childReads) {
      [[maybe_unused]] auto written = write(fd, greeting, sizeof greeting - 1);
    } else {
      pollfd readable{fd, POLLIN, 0};
      poll(&readable, 1, 2000);
      char buffer[16];
      [[maybe_unused]] auto got = read(fd, buffer, sizeof buffer);
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    if (fd >= 0)
      close(fd);
    return status;
  }

 private:
  static int readOnce(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    char buffer[16];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    return got == sizeof greeting - 1 ? 0 : 1;
  }
  static int writeOnce(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a reader that left is gone
    return write(fd, greeting, sizeof greeting - 1) == sizeof greeting - 1 ? 0 : 2;
  }

  std::string path_;
  Kind kind_;
  pid_t pid_ = -1;
  bool exited_ = false;
};

TEST(BookFileSharing, FifoBookIsRefusedWithoutDisturbingWhoWaitsAtItsEnds) {
  for (const auto kind : {FifoEnd::Kind::reader, FifoEnd::Kind::writer}) {
    const char* what = kind == FifoEnd::Kind::reader ? "reader" : "writer";
    TempDirectory dir;
    ASSERT_EQ(mkfifo((dir / "tomarind.rnd").c_str(), 0666), 0);
    FifoEnd waiting(dir / "tomarind.rnd", kind);
    ASSERT_TRUE(waitUntilBlockedInOpen(waiting.pid())) << what;
    EXPECT_EQ(openFailure(dir.path().string()), FailureCode::pathFileAccessError) << what;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(waiting.stillWaiting()) << "the " << what << " was let through its open";
    const int status = waiting.meet();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the " << what << " was disturbed: status " << status;
  }
}

TEST(BookFileSharing, ReadingSignalsNoWriteToWatchers) {
  TempDirectory dir;
  writeFile(dir / "tomarind.rnd", std::string(recordSize * 30, 'x'));
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, (dir / "tomarind.rnd").c_str(), IN_ALL_EVENTS), 0);
  {
    BookFile book;
    book.openBookFile(dir.path().string());
    book.readRecord(1);
    book.readRecord(30);
  }
  std::vector<std::uint32_t> events;
  alignas(inotify_event) char buffer[4096];
  ssize_t got = 0;
  while ((got = read(watch, buffer, sizeof buffer)) > 0) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      events.push_back(event->mask);
      at += sizeof(inotify_event) + event->len;
    }
  }
  close(watch);
  bool closedAfterReading = false;
  for (const std::uint32_t mask : events) {
    EXPECT_FALSE(mask & IN_CLOSE_WRITE) << "closed as if written";
    EXPECT_FALSE(mask & IN_MODIFY);
    closedAfterReading = closedAfterReading || (mask & IN_CLOSE_NOWRITE);
  }
  EXPECT_TRUE(closedAfterReading) << "the watch saw the book opened and closed";
}

// Another process holds a read lease on the book, as a file server or an indexer may; the
// lease ends its holder's way (SIGIO) when someone opens the file for writing.
TEST(BookFileSharing, ReadLeaseHeldByAnotherProgramDoesNotStopTheReader) {
  TempDirectory dir;
  const std::string path = dir / "tomarind.rnd";
  writeFile(path, std::string(recordSize * 3, 'x'));
  int ready[2];
  int done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    close(ready[0]);
    close(done[1]);
    const int fd = open(path.c_str(), O_RDONLY);
    const char leased = fcntl(fd, F_SETLEASE, F_RDLCK) == 0 ? 'y' : 'n';
    [[maybe_unused]] auto written = write(ready[1], &leased, 1);
    char wait;
    [[maybe_unused]] auto got = read(done[0], &wait, 1);
    _exit(fcntl(fd, F_GETLEASE) == F_RDLCK ? 0 : 1);
  }
  close(ready[1]);
  close(done[0]);
  char leased = 'n';
  ASSERT_EQ(read(ready[0], &leased, 1), 1);
  if (leased != 'y') {
    close(done[1]);
    waitpid(holder, nullptr, 0);
    GTEST_SKIP() << "this file system or user cannot take a lease";
  }
  BookFile book;
  try {
    book.openBookFile(dir.path().string());
    book.readRecord(3);
  } catch (const Failure& failure) {
    ADD_FAILURE() << "failure " << failure.number();
  }
  EXPECT_EQ(book.recordBuffer(), std::string(recordSize, 'x'));
  close(done[1]);
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the lease was broken: status " << status;
  close(ready[0]);
}

}  // namespace
}  // namespace zorabel
