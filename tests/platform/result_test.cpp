#include "platform/result.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "platform/fd.h"

namespace logweed::platform {
namespace {

TEST(Result, HoldsAValueOrWhatFailed) {
  Result<int> good = 7;
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 7);

  errno = ENOENT;
  Result<int> bad = last_error("open", "LOGWEED.CFG");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().code, ENOENT);
  EXPECT_EQ(bad.error().op, "open");
  EXPECT_EQ(bad.error().path, "LOGWEED.CFG");
  EXPECT_EQ(bad.error().reason(), "No such file or directory");

  const Status refused = refusal_of("open", "OLDLOG.zip", "is a symbolic link");
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().refused());
  EXPECT_EQ(refused.error().reason(), "is a symbolic link");
  EXPECT_TRUE(Status{}.ok());
}

TEST(Result, CarriesMoveOnlyValues) {
  Result<std::unique_ptr<int>> held = std::make_unique<int>(3);
  ASSERT_TRUE(held.ok());
  const std::unique_ptr<int> taken = std::move(held).value();
  EXPECT_EQ(*taken, 3);
}

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(Fd, ClosesWhenItsOwnerGoesAndMovesWithoutClosing) {
  int raw = -1;
  {
    Fd outer;
    {
      Fd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
      raw = fd.get();
      ASSERT_TRUE(fd.valid());
      outer = std::move(fd);
      EXPECT_FALSE(fd.valid());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    }
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));
}

TEST(Fd, CloseReportsOnceAndForgets) {
  Fd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int raw = fd.get();
  EXPECT_TRUE(fd.close().ok());
  EXPECT_FALSE(fd.valid());
  EXPECT_FALSE(is_open(raw));
  EXPECT_TRUE(fd.close().ok());  // nothing left to close
}

}  // namespace
}  // namespace logweed::platform
