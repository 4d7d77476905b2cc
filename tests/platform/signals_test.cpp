// The stop signals: blocked for a scope and restored however it is left,
// and the undo-at-stop file (truncated through its descriptor, or removed
// when the program created it), run by a signal or by undo_now().
#include "platform/signals.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "support/scratch.h"
#include "support/test_files.h"

namespace logweed {

namespace {

using logweed::test_support::exists;
using logweed::test_support::slurp;
using logweed::test_support::spit;

// With a null new set, pthread_sigmask changes nothing and only reports the calling thread's mask.
bool blocked(int sig) {
  sigset_t now;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &now);
  return sigismember(&now, sig) == 1;
}

bool stop_signals_blocked() { return blocked(SIGINT) && blocked(SIGTERM) && blocked(SIGHUP); }

// Not the negation of stop_signals_blocked: with SIGTERM alone blocked, both return false.
bool stop_signals_free() { return !blocked(SIGINT) && !blocked(SIGTERM) && !blocked(SIGHUP); }

TEST(HeldStopSignals, HoldsTheThreeForTheScopeAndPutsTheMaskBackOnAReturnOrAThrow) {
  // A mask inherited with one of the three already blocked would make the checks after the scope
  // fail, so the test stops here.
  ASSERT_TRUE(stop_signals_free());
  {
    const platform::HeldStopSignals held;
    EXPECT_TRUE(stop_signals_blocked());
  }
  EXPECT_TRUE(stop_signals_free());
  try {
    const platform::HeldStopSignals held;
    // Unwinding destroys held before the handler runs, so the mask must already be restored inside
    // the catch.
    throw std::runtime_error("a stop in the middle");
  } catch (const std::runtime_error&) {
    EXPECT_TRUE(stop_signals_free()) << "a throw must not leave the stop signals blocked";
  }
}

TEST(HeldStopSignals, AnInnerScopeLeavesWhatAnOuterOneHolds) {
  // Only SIGTERM is blocked beforehand. The inner scope must therefore restore the mask it found;
  // unblocking all three at its end would release SIGTERM too early.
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
  // Static because a lambda used as a signal handler cannot capture, and volatile sig_atomic_t
  // because the handler writes it.
  static volatile sig_atomic_t caught = 0;
  struct sigaction count {};
  // The default action of SIGHUP would end the test program, so a counting handler takes its place
  // for the test.
  count.sa_handler = [](int) { caught = caught + 1; };
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGHUP, &count, &before), 0);
  {
    const platform::HeldStopSignals held;
    ::raise(SIGHUP);
    EXPECT_EQ(caught, 0) << "held back";
  }
  // A blocked signal stays pending; unblocking it delivers it before the mask call returns, so the
  // count is already 1 here.
  EXPECT_EQ(caught, 1) << "delivered at the end of the scope";
  ::sigaction(SIGHUP, &before, nullptr);
}

// Holds a file that the run has added to, and the descriptor through which it is cut back.
// scratch_ comes first because dir_ and path_ are initialised from it.
class UndoAtStop : public ::testing::Test {
 protected:
  void TearDown() override {
    // The registered undo outlives a single test, so it is dropped before its descriptor is closed
    // and its file removed.
    platform::cancel_undo_at_stop();
    fd_.reset();
  }
  // The file as it stood (kept), then what this run added behind it.
  void make_file_grown_behind(const std::string& kept, const std::string& added) {
    spit(path_, kept);
    // With O_APPEND each write goes to the current end, so text written after a cut follows the
    // kept part directly instead of leaving a gap.
    fd_ = platform::Fd(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    ASSERT_TRUE(fd_.valid());
    ASSERT_EQ(::write(fd_.get(), added.data(), added.size()), static_cast<ssize_t>(added.size()));
  }
  // With created false the undo shortens the file to length bytes rather than removing it.
  [[nodiscard]] platform::UndoAtStop cut_back_to(std::uint64_t length) const {
    return {.file = fd_, .length = length, .path = path_, .created = false};
  }

  test_support::Scratch scratch_;
  const std::string dir_ = scratch_.dir();
  const std::string path_ = scratch_.path("file");
  platform::Fd fd_;
};

TEST_F(UndoAtStop, UndoNowCutsTheFileBackThroughItsDescriptorOnce) {
  make_file_grown_behind("before the run\n", "this run's lines\n");
  // The name no longer leads to the file: the cut goes through the descriptor.
  ASSERT_EQ(::rename(path_.c_str(), (dir_ + "/moved").c_str()), 0);
  // "before the run\n" is 15 bytes and the run added 17, so the cut takes the file from 32 bytes
  // back to 15.
  platform::set_undo_at_stop(cut_back_to(15));
  platform::undo_now();
  EXPECT_EQ(slurp(dir_ + "/moved"), "before the run\n");
  EXPECT_FALSE(exists(path_));

  // Had the first undo stayed registered, the second call would cut these 5 bytes off again.
  ASSERT_EQ(::write(fd_.get(), "more\n", 5), 5);
  platform::undo_now();
  EXPECT_EQ(slurp(dir_ + "/moved"), "before the run\nmore\n") << "an undo done is forgotten";
}

TEST_F(UndoAtStop, AFileTheProgramCreatedIsRemoved) {
  make_file_grown_behind("", "this run's lines\n");
  // With created true the file is removed by its path, not left behind empty.
  platform::set_undo_at_stop({.file = fd_, .length = 0, .path = path_, .created = true});
  platform::undo_now();
  EXPECT_FALSE(exists(path_));
}

TEST_F(UndoAtStop, ACancelledUndoLeavesTheFileAndALaterSetReplacesAnEarlierOne) {
  make_file_grown_behind("kept\n", "added\n");
  platform::set_undo_at_stop(cut_back_to(5));
  platform::cancel_undo_at_stop();
  platform::undo_now();
  EXPECT_EQ(slurp(path_), "kept\nadded\n");

  platform::set_undo_at_stop({.file = fd_, .length = 0, .path = dir_ + "/other", .created = true});
  // Only one undo is held at a time. This one replaces the removal of "other" and leaves the first
  // 2 bytes, "ke".
  platform::set_undo_at_stop(cut_back_to(2));
  platform::undo_now();
  EXPECT_EQ(slurp(path_), "ke");
}

TEST_F(UndoAtStop, AStopSignalDoesTheUndoAndEndsWith128PlusTheSignal) {
  make_file_grown_behind("kept\n", "added by the run\n");
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    // EXPECT_EXIT runs the block in a child process, so the handlers and the undo set there do not
    // reach the test itself, while the cut shows in the file. Should raise return, abort ends the
    // child by a signal and the exit code check fails. SIGINT, for example, is 2 and gives 130.
    EXPECT_EXIT(
        {
          platform::install_stop_signals();
          platform::set_undo_at_stop(cut_back_to(5));
          ::raise(sig);
          std::abort();
        },
        ::testing::ExitedWithCode(128 + sig), "");
    EXPECT_EQ(slurp(path_), "kept\n");
    // Grows the file from 5 to 11 bytes, so the next signal again has something to cut; otherwise
    // its check would pass without any undo.
    ASSERT_EQ(::write(fd_.get(), "again\n", 6), 6);
  }
}

TEST_F(UndoAtStop, AStopSignalAfterTheCancelLeavesTheFile) {
  make_file_grown_behind("kept\n", "added by the run\n");
  // The cancel drops only the undo: SIGTERM still ends the child with 143, but all 22 bytes of the
  // file remain.
  EXPECT_EXIT(
      {
        platform::install_stop_signals();
        platform::set_undo_at_stop(cut_back_to(5));
        platform::cancel_undo_at_stop();
        ::raise(SIGTERM);
        std::abort();
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "");
  EXPECT_EQ(slurp(path_), "kept\nadded by the run\n");
}

}  // namespace

}  // namespace logweed
