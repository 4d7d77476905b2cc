#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "support/scratch.h"

namespace logweed {

namespace {

platform::Fd open_file(const std::string& path) { return platform::Fd(::open(path.c_str(), O_RDWR | O_CLOEXEC)); }

// Locks belong to the open file: a second open of the same file, in this
// process too, is another run as far as the lock goes.
TEST(FileLock, ALockHeldElsewhereIsBusyOnceTheWaitRunsOut) {
  const test_support::Scratch s;
  s.write("LOG", "a line\n");
  const platform::Fd first = open_file(s.path("LOG"));
  const platform::Fd second = open_file(s.path("LOG"));
  platform::FileLock held;
  ASSERT_TRUE(held.acquire(first, 0));
  EXPECT_TRUE(held.held());
  for (const int wait_ms : {0, 40}) {
    SCOPED_TRACE(wait_ms);
    platform::FileLock other;
    const platform::Status locked = other.acquire(second, wait_ms);
    ASSERT_FALSE(locked);
    EXPECT_TRUE(locked.error().busy());
    EXPECT_EQ(locked.error().op, "lock");
    EXPECT_FALSE(other.held());
  }
  held.release();
  platform::FileLock other;
  EXPECT_TRUE(other.acquire(second, 0));
}

TEST(FileLock, AFileThatCannotBeLockedSaysWhy) {
  platform::FileLock lock;
  const platform::Status locked = lock.acquire(platform::Fd(), 0);
  ASSERT_FALSE(locked);
  EXPECT_FALSE(locked.error().busy());
  EXPECT_EQ(locked.error().reason(), "Bad file descriptor");
  EXPECT_FALSE(lock.held());
}

}  // namespace

}  // namespace logweed
