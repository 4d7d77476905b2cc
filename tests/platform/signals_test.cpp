// The stop signals: held for a scope and released however it is left.
#include <gtest/gtest.h>

#include <pthread.h>

#include <csignal>
#include <stdexcept>

#include "platform/signals.h"

namespace {

bool blocked(int sig) {
  sigset_t now;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &now);
  return sigismember(&now, sig) == 1;
}

bool stop_signals_blocked() { return blocked(SIGINT) && blocked(SIGTERM) && blocked(SIGHUP); }

bool stop_signals_free() { return !blocked(SIGINT) && !blocked(SIGTERM) && !blocked(SIGHUP); }

TEST(HeldStopSignals, HoldsTheThreeForTheScopeAndPutsTheMaskBackOnAReturnOrAThrow) {
  ASSERT_TRUE(stop_signals_free());
  {
    const platform::HeldStopSignals held;
    EXPECT_TRUE(stop_signals_blocked());
  }
  EXPECT_TRUE(stop_signals_free());
  try {
    const platform::HeldStopSignals held;
    throw std::runtime_error("a stop in the middle");
  } catch (const std::runtime_error&) {
    EXPECT_TRUE(stop_signals_free()) << "a throw must not leave the stop signals blocked";
  }
}

TEST(HeldStopSignals, AnInnerScopeLeavesWhatAnOuterOneHolds) {
  const platform::HeldSignals outer(SIGTERM);
  {
    const platform::HeldStopSignals held;
    EXPECT_TRUE(stop_signals_blocked());
  }
  EXPECT_TRUE(blocked(SIGTERM)) << "the outer hold outlives the inner scope";
  EXPECT_FALSE(blocked(SIGINT));
  EXPECT_FALSE(blocked(SIGHUP));
}

TEST(HeldStopSignals, ASignalThatCameMeanwhileIsActedOnWhenTheScopeIsLeft) {
  static volatile sig_atomic_t caught = 0;
  struct sigaction count {};
  count.sa_handler = [](int) { caught = caught + 1; };
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGHUP, &count, &before), 0);
  {
    const platform::HeldStopSignals held;
    ::raise(SIGHUP);
    EXPECT_EQ(caught, 0) << "held back";
  }
  EXPECT_EQ(caught, 1) << "delivered at the end of the scope";
  ::sigaction(SIGHUP, &before, nullptr);
}

}  // namespace
