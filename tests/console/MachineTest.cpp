/*
 * Runs a machine on a scripted host whose clock advances by the time yielded, and checks when
 * yield presents the screen. Each test builds its own rig, prints and yields, then picks the
 * present events out of the host's history to compare their times.
 */
#include "console/Machine.h"

#include <gtest/gtest.h>

#include <sstream>

#include "hosts/script/ScriptHost.h"

namespace zorabel {
namespace {

using namespace std::chrono_literals;

struct Rig {
  Rig() : host(options(), {}, out), machine(host) {}
  static ScriptOptions options() {
    ScriptOptions o;
    o.keepHistory = true;
    o.writeJson = false;
    return o;
  }
  std::vector<Instant> presentTimes() const {
    std::vector<Instant> times;
    for (const ScriptEvent& event : host.history())
      if (event.kind == ScriptEvent::Kind::present)
        times.push_back(event.at);
    return times;
  }
  // The order of these members matters: the host is built with the stream and the machine with the
  // host.
  std::ostringstream out;
  ScriptHost host;
  Machine machine;
};

TEST(Machine, YieldShowsAHeldBackChangeAsSoonAsTheRateAllowsInALongSlice) {
  Rig rig;
  rig.machine.present();  // at 0
  rig.machine.screen().print("a");
  rig.machine.yield(1s);
  EXPECT_EQ(rig.presentTimes(), (std::vector<Instant>{0ns, 16'667us}));
  EXPECT_EQ(rig.host.now(), 1s) << "the whole slice passes all the same";
  rig.machine.yield(1s);
  EXPECT_EQ(rig.presentTimes().size(), 2u) << "nothing changed, nothing shown";
}

TEST(Machine, YieldShowsAChangingScreenAtMostSixtyTimesASecond) {
  Rig rig;
  for (int pass = 0; pass < 1000; ++pass) {
    rig.machine.screen().print("a");
    rig.machine.yield(1ms);
  }
  const std::vector<Instant> times = rig.presentTimes();
  // The 60th would fall due at 60 * 16.667 = 1000.02 ms, just after the 1000 passes of 1 ms end.
  EXPECT_EQ(times.size(), 59u) << "one each 16.667 ms of the second";
  for (std::size_t i = 1; i < times.size(); ++i)
    EXPECT_GE(times[i] - times[i - 1], 16'667us);
}

}  // namespace
}  // namespace zorabel
