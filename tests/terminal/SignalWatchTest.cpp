#include "hosts/terminal/Signals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace zorabel {
namespace {

void (*handlerOf(int signal))(int) {
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  return current.sa_handler;
}

// A deadly signal ignored by whoever started the program stays ignored, and one that was not
// is watched; both are as they were afterwards.
TEST(SignalWatch, IgnoredDeadlySignalsStayIgnoredTheOthersAreWatched) {
  const auto oldUser1 = std::signal(SIGUSR1, SIG_IGN);
  const auto oldRealTime = std::signal(SIGRTMIN + 2, SIG_IGN);
  const auto oldUser2 = std::signal(SIGUSR2, SIG_DFL);
  {
    SignalWatch watch;
    EXPECT_EQ(handlerOf(SIGUSR1), SIG_IGN);
    EXPECT_EQ(handlerOf(SIGRTMIN + 2), SIG_IGN);
    EXPECT_NE(handlerOf(SIGUSR2), SIG_DFL);
    EXPECT_NE(handlerOf(SIGRTMIN + 3), SIG_DFL);
    raise(SIGUSR1);
    raise(SIGUSR2);
    EXPECT_EQ(watch.take(), std::vector<int>{SIGUSR2});
  }
  EXPECT_EQ(handlerOf(SIGUSR1), SIG_IGN);
  EXPECT_EQ(handlerOf(SIGUSR2), SIG_DFL);
  EXPECT_EQ(handlerOf(SIGRTMIN + 3), SIG_DFL);
  std::signal(SIGUSR1, oldUser1);
  std::signal(SIGRTMIN + 2, oldRealTime);
  std::signal(SIGUSR2, oldUser2);
}

}  // namespace
}  // namespace zorabel
