// The writer's random screens in a real tmux. Its bytes reach a tmux pane untouched, as the
// program's would; what the pane shows is read through a tmux client attached to it inside a
// second tmux, because capture-pane leaves out the cells a line ends with when they were
// erased, whatever their colour, while the client draws every one of them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>

#include "hosts/terminal/ScreenWriter.h"
#include "hosts/terminal/TerminalProfile.h"
#include "hosts/terminal/Terminfo.h"
#include "harness/TempDirectory.h"
#include "tests/terminal/GridOnTerminal.h"
#include "tests/terminal/ScreenMaker.h"
#include "tests/terminal/TmuxCapture.h"

namespace zorabel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing::commandOutput;
using testing::ScreenMaker;
using testing::showsGrid;
using testing::TmuxCapture;

// How long what is waited for may take: tmux shows a write within milliseconds, but a loaded
// machine may hold it for seconds. Only a view that never comes waits this long.
constexpr auto patience = std::chrono::seconds(30);
constexpr auto pollEvery = std::chrono::milliseconds(5);

// A pane that shows what is written to it, and a view of it. Both tmux servers live on
// sockets in `directory`, so nothing here touches anyone's own tmux.
class TmuxPaneWithView {
 public:
  TmuxPaneWithView(const fs::path& directory, TerminalSize size)
      : directory_(directory), size_(size), oldPipeHandler_(std::signal(SIGPIPE, SIG_IGN)) {}
  ~TmuxPaneWithView() {
    if (fifo_ >= 0)
      close(fifo_);
    tmux(paneSocket(), "kill-server");
    tmux(viewSocket(), "kill-server");
    std::signal(SIGPIPE, oldPipeHandler_);
  }
  TmuxPaneWithView(const TmuxPaneWithView&) = delete;
  TmuxPaneWithView& operator=(const TmuxPaneWithView&) = delete;

  ::testing::AssertionResult start() {
    std::ofstream(configuration()) << "set -g status off\nset -g default-terminal tmux-256color\n";
    if (mkfifo(fifo().c_str(), 0600) != 0)
      return ::testing::AssertionFailure() << "mkfifo failed";
    // Raw, so that no line end is turned into two characters on the way.
    if (!tmux(paneSocket(), "new-session -d -s pane" + sizeArguments() +
                                " \"stty raw -echo; exec cat '" + fifo().string() + "'\""))
      return ::testing::AssertionFailure() << "tmux did not start the pane";
    if (!openFifo())
      return ::testing::AssertionFailure() << "the pane's cat never opened the FIFO";
    const std::string attach = "exec env -u TMUX LANG=C.UTF-8 TERM=tmux-256color tmux -u -S '" +
                               paneSocket().string() + "' attach -t pane";
    if (!tmux(viewSocket(), "new-session -d -s view" + sizeArguments() + " \"" + attach + "\""))
      return ::testing::AssertionFailure() << "tmux did not start the view";
    return viewAttached();
  }

  ::testing::AssertionResult write(const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(fifo_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        return ::testing::AssertionFailure() << "the pane stopped reading";
      done += static_cast<std::size_t>(n);
    }
    return ::testing::AssertionSuccess();
  }

  // Waits until the view shows `grid`; the last mismatch, and the pane's own reading of it,
  // when it never does.
  ::testing::AssertionResult shows(const CellGrid& grid, const TerminalFeatures& features) {
    const auto end = Clock::now() + patience;
    for (;;) {
      auto result = showsGrid(capture(viewSocket(), "view").shown(), grid, features);
      if (result)
        return result;
      if (Clock::now() >= end) {
        return result << "\nthe pane's own capture (erased line ends read blank): "
                      << showsGrid(capture(paneSocket(), "pane").shown(), grid, features).message();
      }
      std::this_thread::sleep_for(pollEvery);
    }
  }

 private:
  fs::path paneSocket() const { return directory_ / "pane.socket"; }
  fs::path viewSocket() const { return directory_ / "view.socket"; }
  fs::path configuration() const { return directory_ / "tmux.conf"; }
  fs::path fifo() const { return directory_ / "bytes"; }

  std::string sizeArguments() const {
    return " -x " + std::to_string(size_.columns) + " -y " + std::to_string(size_.rows);
  }

  std::optional<std::string> tmux(const fs::path& socket, const std::string& arguments) const {
    return commandOutput("env -u TMUX LANG=C.UTF-8 tmux -S '" + socket.string() + "' -f '" +
                         configuration().string() + "' " + arguments + " 2>&1");
  }

  TmuxCapture capture(const fs::path& socket, const std::string& session) const {
    return TmuxCapture(tmux(socket, "capture-pane -p -e -N -t " + session).value_or(""), size_);
  }

  // The writer's end of the FIFO opens once cat holds the other; writes block from then on.
  bool openFifo() {
    const auto end = Clock::now() + patience;
    while (Clock::now() < end) {
      fifo_ = open(fifo().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fifo_ >= 0)
        return fcntl(fifo_, F_SETFL, 0) == 0;
      std::this_thread::sleep_for(pollEvery);
    }
    return false;
  }

  ::testing::AssertionResult viewAttached() const {
    const std::string wanted = std::to_string(size_.columns) + "x" + std::to_string(size_.rows);
    std::string seen;
    const auto end = Clock::now() + patience;
    while (Clock::now() < end) {
      seen = tmux(paneSocket(),
                  "list-clients -F '#{client_width}x#{client_height}' \\; display -p "
                  "-t pane '#{pane_width}x#{pane_height}'")
                 .value_or("");
      if (seen == wanted + "\n" + wanted + "\n")
        return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(pollEvery);
    }
    return ::testing::AssertionFailure() << "client and pane are not " << wanted << ": " << seen;
  }

  fs::path directory_;
  TerminalSize size_;
  void (*oldPipeHandler_)(int);
  int fifo_ = -1;
};

struct FeatureSet {
  const char* name;
  TerminalFeatures (*features)();
};

std::ostream& operator<<(std::ostream& out, const FeatureSet& set) {
  return out << set.name;
}

// What the program itself would use in a tmux pane, from this machine's terminfo.
TerminalFeatures tmuxProfile() {
  TerminalEnvironment environment;
  environment.term = "tmux-256color";
  environment.lang = "C.UTF-8";
  return decideProfile(environment, readTerminfo(environment.term)).features;
}

// None of them erases in colour: tmux does not claim back-colour erase, and rightly, since
// the rows its scroll down (CSI T) brings in take the default background, not the pen's.
const FeatureSet featureSets[] = {
    {"tmux profile", tmuxProfile},
    {"repeat without erasing",
     [] {
       TerminalFeatures f;
       f.backColourErase = false;
       f.eraseCharacters = false;
       return f;
     }},
    {"erase characters",
     [] {
       TerminalFeatures f;
       f.backColourErase = false;
       f.repeatCharacter = false;
       return f;
     }},
    {"eight colours",
     [] {
       TerminalFeatures f;
       f.colours = ColourMode::eight;
       f.backColourErase = false;
       return f;
     }},
};

const TerminalSize terminalSizes[] = {{25, 80}, {25, 81}, {40, 120}};

constexpr int steps = 25;

class WithTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!commandOutput("tmux -V 2>/dev/null"))
      GTEST_SKIP() << "tmux is not installed (Debian package tmux)";
  }
};

class WriterOnTmux : public WithTmux,
                     public ::testing::WithParamInterface<std::tuple<FeatureSet, TerminalSize>> {};

TEST_P(WriterOnTmux, EveryUpdateShowsTheNewGridAndNothingBeyondIt) {
  const auto& [featureSet, size] = GetParam();
  const TerminalFeatures features = featureSet.features();
  testing::TempDirectory directory;
  TmuxPaneWithView tmux(directory.path(), size);
  ASSERT_TRUE(tmux.start());
  // Left over from before, inside the grid's area and beyond it.
  ASSERT_TRUE(tmux.write("\x1b[44mleft over\x1b[30;100Hand here\x1b[25;81H+\x1b[m"));
  const ScreenWriter writer(features);
  ScreenMaker maker(7);
  ShownScreen shown;
  shown.size = size;
  std::string bytes;
  CellGrid grid = maker.grid();
  for (int step = 0; step < steps; ++step) {
    writer.update(shown, grid, bytes);
    ASSERT_TRUE(tmux.write(bytes)) << "at step " << step;
    ASSERT_TRUE(tmux.shows(grid, features)) << "after step " << step;
    maker.change(grid);
  }
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<FeatureSet, TerminalSize>>& param) {
  std::string name = std::get<0>(param.param).name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)))
      c = '_';
  }
  const TerminalSize size = std::get<1>(param.param);
  return name + "_" + std::to_string(size.columns) + "x" + std::to_string(size.rows);
}

INSTANTIATE_TEST_SUITE_P(Features, WriterOnTmux,
                         ::testing::Combine(::testing::ValuesIn(featureSets),
                                            ::testing::ValuesIn(terminalSizes)),
                         caseName);

// Control characters as C escapes, for a failure message.
std::string visible(const std::string& bytes) {
  std::string out;
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    if (b == 0x1b)
      out += "\\e";
    else if (b < 0x20)
      out += "\\x" + std::string(1, "0123456789abcdef"[b >> 4]) + "0123456789abcdef"[b & 15];
    else
      out += byte;
  }
  return out;
}

// Column 80 written in a terminal 80 wide leaves a wrap pending; tmux keeps it through a row
// move, where other terminals drop it, so the column after such a move is not column 80.
TEST_F(WithTmux, MovesOnFromTheLastColumnLandWhereMeant) {
  struct Pair {
    Position last;  // written first, in column 80
    Position next;
  };
  const Pair pairs[] = {
      {{6, 80}, {7, 79}},    // a row down and a column back
      {{9, 80}, {10, 80}},   // straight down: printed there, tmux would wrap first
      {{14, 80}, {12, 78}},  // up
      {{18, 80}, {20, 77}},  // further down
  };
  const TerminalFeatures features = tmuxProfile();
  testing::TempDirectory directory;
  TmuxPaneWithView tmux(directory.path(), TerminalSize{});
  ASSERT_TRUE(tmux.start());
  const ScreenWriter writer(features);
  ShownScreen shown;
  std::string bytes;
  CellGrid grid;
  for (auto& row : grid)
    row.fill(Cell{' ', 0x07});
  writer.update(shown, grid, bytes);
  ASSERT_TRUE(tmux.write(bytes));
  // Each pair as two updates, so that the second starts from the pending wrap.
  for (const Pair& pair : pairs) {
    for (const Position at : {pair.last, pair.next}) {
      grid[at.row - 1][at.column - 1].character = at == pair.last ? 'L' : 'N';
      writer.update(shown, grid, bytes);
      ASSERT_TRUE(tmux.write(bytes));
      ASSERT_TRUE(tmux.shows(grid, features))
          << "writing (" << at.row << ", " << at.column << "): " << visible(bytes);
    }
  }
}

}  // namespace
}  // namespace zorabel
