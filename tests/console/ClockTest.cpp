/*
 * Checks seconds since midnight as a float; late in the day floats lie 1/128 apart, so 86399.99
 * becomes 86399.9921875.
 */
#include "console/Clock.h"

#include <gtest/gtest.h>

namespace zorabel {
namespace {

TEST(Clock, SecondsOfDay) {
  struct Case {
    TimeOfDay time;
    float seconds;
  };
  for (const Case c : {Case{{12, 0, 0, 50}, 43200.5f}, Case{{23, 59, 59, 99}, 86399.9921875f},
                       Case{{0, 0, 0, 0}, 0.0f}, Case{{0, 0, 1, 25}, 1.25f}}) {
    EXPECT_EQ(secondsOfDay(c.time), c.seconds);
  }
}

}  // namespace
}  // namespace zorabel
