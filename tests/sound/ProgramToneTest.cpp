// The whole program in a pseudo-terminal, its tones recorded by SDL's disk driver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "hosts/sound/DeviceSoundOutput.h"
#include "tests/sound/WaveAnalysis.h"
#include "harness/PtyProgram.h"

namespace zorabel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::frequencyOf;
using testing::part;
using testing::PtyProgram;
using testing::secondsOfFineSteps;
using testing::soundings;

// Whether the running program has the SDL library mapped.
bool mapsSdl(pid_t pid) {
  // Linux lists a process's mapped files here, so a library loaded at run time shows up by name.
  // If the process has gone, nothing can be read and the answer is false.
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(sdlLibraryName) != std::string::npos)
      return true;
  }
  return false;
}

class ProgramTones : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and test name keep tests that run at the same time out of each other's
    // directories.
    directory_ = fs::temp_directory_path() /
                 ("zorabel-tones-" + std::to_string(getpid()) + "-" + test->name());
    fs::create_directories(directory_);
  }
  // Removes the link to the sample book, not the book: remove_all does not follow symbolic links.
  void TearDown() override { fs::remove_all(directory_); }

  PtyProgram start() {
    // The two SSH variables get no value because a non-empty one selects the bell, and the
    // recording would then hold no tones.
    return PtyProgram(ZORABEL_PROGRAM, directory_,
                      {{"SDL_AUDIODRIVER", "disk"},
                       {"SDL_DISKAUDIOFILE", recording().string()},
                       {"TERM", "xterm-256color"},
                       {"SSH_CONNECTION", std::nullopt},
                       {"SSH_TTY", std::nullopt}});
  }

  fs::path recording() const { return directory_ / "tones.raw"; }

  // Each tone heard alone: its pitch and length.
  void expectTones(std::initializer_list<std::pair<double, double>> hzAndFineSteps) {
    const auto samples = testing::readRawSamples(recording());
    const auto found = soundings(samples);
    // Stops here on a wrong count, since the loop indexes `found` by the expected tones. Two tones
    // with no silent sample between them would count as one.
    ASSERT_EQ(found.size(), hzAndFineSteps.size());
    std::size_t i = 0;
    for (const auto& [hz, fineSteps] : hzAndFineSteps) {
      SCOPED_TRACE("tone " + std::to_string(i + 1));
      const double seconds = double(found[i].length) / deviceSampleRate;
      // 132 fine steps are 132 * 2048 / 1193182 = 0.2266 seconds, and may be off by a millisecond.
      EXPECT_NEAR(seconds, secondsOfFineSteps(fineSteps), 0.001);
      EXPECT_NEAR(frequencyOf(part(samples, found[i]), deviceSampleRate), hz, 0.5);
      ++i;
    }
  }

  fs::path directory_;
};

TEST_F(ProgramTones, UnknownKeysInTheMenuAndThePageViewSoundTheirTones) {
  fs::create_symlink(fs::path(ZORABEL_SAMPLE_BOOK), directory_ / "tomarind.rnd");
  PtyProgram program = start();
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.readUntilQuiet(300ms, 10s)) << "no first screen";
  // Must come before the first key: the check after it shows that the tone itself brought the
  // library in.
  EXPECT_FALSE(mapsSdl(program.pid())) << "the sound library was loaded before any tone";
  program.send("x");
  // Longer than the 0.227 second tone, so that it can end before the next key and stay apart from
  // the second tone.
  program.readDuring(600ms);
  EXPECT_TRUE(mapsSdl(program.pid())) << "the first tone did not load the sound library";
  program.send("\r");
  program.readUntilQuiet(300ms, 5s);
  program.send("x");
  program.readDuring(600ms);
  program.send("\x1b");
  program.readUntilQuiet(300ms, 5s);
  program.send("\x1b");
  const auto status = program.waitForExit(20s);
  ASSERT_TRUE(status) << "still running after the closing notice";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  // Read only after the program has exited, when it can add nothing more to the recording. The
  // pitches are 1193182 / 2386 and 1193182 / 2982.
  expectTones({{500.08, 132}, {400.13, 132}});
}

TEST_F(ProgramTones, TheErrorTrapSoundsItsLongerTone) {
  // A directory in the book file's place can be neither opened nor created as a file.
  fs::create_directory(directory_ / "tomarind.rnd");
  PtyProgram program = start();
  ASSERT_TRUE(program.started());
  const auto status = program.waitForExit(15s);
  ASSERT_TRUE(status) << "the error trap did not end the program";
  expectTones({{500.08, 264}});
}

}  // namespace
}  // namespace zorabel
