// File leases in a scratch directory: granted, refused while another
// descriptor conflicts, and broken by another process's open.
#include "platform/lease.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/scratch.h"

namespace logweed {

namespace {

class Leases : public ::testing::Test {
 protected:
  void SetUp() override {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "line\n", 5), 5);
    ::close(fd);
  }
  // Another program opens the file for appending without waiting for the
  // lease to be let go; its open is refused while a break is pending.
  [[nodiscard]] int open_from_another_program() const {
    const pid_t child = ::fork();
    if (child == 0) {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK);
      ::_exit(fd >= 0 ? 0 : errno == EWOULDBLOCK ? 1 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WEXITSTATUS(status);
  }

  test_support::Scratch scratch_;
  const std::string path_ = scratch_.path("file");
};

TEST_F(Leases, AReadLeaseHoldsUntilAnotherProgramOpensForWriting) {
  const platform::Fd fd(::open(path_.c_str(), O_RDONLY));
  platform::Lease lease;
  ASSERT_EQ(lease.take(fd, platform::LeaseKind::Read), platform::LeaseOutcome::Granted);
  EXPECT_TRUE(lease.unbroken());
  EXPECT_EQ(open_from_another_program(), 1) << "the open must wait for the lease";
  EXPECT_FALSE(lease.unbroken());
  lease.release();
  EXPECT_EQ(open_from_another_program(), 0);
}

TEST_F(Leases, AReadLeaseIsBusyWhileTheFileIsOpenForWriting) {
  const int writer = ::open(path_.c_str(), O_WRONLY | O_APPEND);
  const platform::Fd fd(::open(path_.c_str(), O_RDONLY));
  platform::Lease lease;
  EXPECT_EQ(lease.take(fd, platform::LeaseKind::Read), platform::LeaseOutcome::Busy);
  EXPECT_FALSE(lease.held());
  ::close(writer);
  EXPECT_EQ(lease.take(fd, platform::LeaseKind::Read), platform::LeaseOutcome::Granted);
}

TEST_F(Leases, AWriteLeaseNeedsTheFileOpenNowhereElse) {
  const platform::Fd fd(::open(path_.c_str(), O_WRONLY | O_APPEND));
  const int reader = ::open(path_.c_str(), O_RDONLY);
  platform::Lease lease;
  EXPECT_EQ(lease.take(fd, platform::LeaseKind::Write), platform::LeaseOutcome::Busy);
  ::close(reader);
  ASSERT_EQ(lease.take(fd, platform::LeaseKind::Write), platform::LeaseOutcome::Granted);
  EXPECT_TRUE(lease.unbroken());
  EXPECT_EQ(open_from_another_program(), 1);
  EXPECT_FALSE(lease.unbroken());
}

TEST_F(Leases, ALeaseOnADescriptorOfTheWrongKindIsRefused) {
  const platform::Fd fd(::open(path_.c_str(), O_WRONLY));
  platform::Lease lease;
  // A read lease wants a descriptor open for reading only.
  EXPECT_NE(lease.take(fd, platform::LeaseKind::Read), platform::LeaseOutcome::Granted);
}

}  // namespace

}  // namespace logweed
