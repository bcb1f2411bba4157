/*
 * Checks the choice between the sound device and the terminal bell, and then the bell output
 * itself. The choice depends on two SSH variables passed in as a SoundEnvironment, so the tests
 * never touch the real environment. The bell is a callback, which lets a test count the rings.
 */
#include "hosts/sound/SoundRoute.h"

#include <gtest/gtest.h>

#include <functional>

#include "hosts/sound/BellSoundOutput.h"

namespace zorabel {
namespace {

struct RouteCase {
  SoundEnvironment environment;
  SoundRoute expected;
};

// Has to be declared before the RouteCase operator, which finds it by ordinary lookup:
// argument-dependent lookup would search only std for an optional string.
std::ostream& operator<<(std::ostream& out, const std::optional<std::string>& value) {
  return value ? out << '"' << *value << '"' : out << "unset";
}

std::ostream& operator<<(std::ostream& out, const RouteCase& c) {
  return out << "SSH_CONNECTION " << c.environment.sshConnection << ", SSH_TTY "
             << c.environment.sshTty;
}

class SoundRouteChoice : public ::testing::TestWithParam<RouteCase> {};

TEST_P(SoundRouteChoice, OverSshTheBellElseTheDevice) {
  EXPECT_EQ(chooseSoundRoute(GetParam().environment), GetParam().expected);
}

// Either variable alone is enough to select the bell.
INSTANTIATE_TEST_SUITE_P(
    Environments, SoundRouteChoice,
    ::testing::Values(RouteCase{{std::nullopt, std::nullopt}, SoundRoute::device},
                      RouteCase{{"192.0.2.7 50022 192.0.2.1 22", std::nullopt}, SoundRoute::bell},
                      RouteCase{{std::nullopt, "/dev/pts/3"}, SoundRoute::bell},
                      RouteCase{{"192.0.2.7 50022 192.0.2.1 22", "/dev/pts/3"}, SoundRoute::bell},
                      // Set but empty is what `VAR= command` leaves: not a remote login.
                      RouteCase{{"", ""}, SoundRoute::device}));

TEST(BellSoundOutput, RingsOncePerToneAndNeverForARest) {
  int rings = 0;
  BellSoundOutput bell([&rings] { ++rings; });
  bell.play({500, 2386, 4, 132, {}});
  // A rest has pitch and divisor 0.
  bell.play({0, 0, 4, 132, {}});
  bell.play({400, 2982, 4, 132, {}});
  bell.silence();
  EXPECT_EQ(rings, 2);
}

TEST(BellSoundOutput, WithoutABellTonesAreDropped) {
  // Calling an empty std::function throws std::bad_function_call, so play() must not call this
  // one.
  BellSoundOutput nowhere{std::function<void()>{}};
  EXPECT_NO_THROW(nowhere.play({500, 2386, 4, 132, {}}));
}

}  // namespace
}  // namespace zorabel
