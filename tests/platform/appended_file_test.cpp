#include "platform/appended_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#include "support/launcher.h"
#include "support/scratch.h"
#include "support/test_files.h"

namespace logweed {

namespace {

struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(AppendedFile, ANewOneHasExactlyTheModeAskedForWhateverTheUmask) {
  const test_support::Scratch s;
  for (const auto& [umask_value, mode] : {std::pair{0000u, 0640u}, std::pair{0077u, 0644u}, std::pair{0022u, 0660u}}) {
    SCOPED_TRACE(::testing::Message() << std::oct << "umask " << umask_value << ", mode " << mode);
    const std::string path = s.path("new" + std::to_string(mode));
    platform::ReplaceTarget like;
    like.mode = mode | 04000;  // set-id bits are never given
    like.uid = ::getuid();
    like.gid = ::getgid();
    bool created = false;
    const mode_t old = ::umask(umask_value);
    const int fd = platform::open_appended_file(path, like, created);
    ::umask(old);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_TRUE(created);
    EXPECT_EQ(stat_of(path).st_mode & 07777, mode);
    ::close(fd);
  }
}

TEST(AppendedFile, AnExistingOneKeepsItsModeAndIsWrittenAtItsEnd) {
  const test_support::Scratch s;
  const std::string path = s.path("old");
  test_support::spit(path, "first|");
  ::chmod(path.c_str(), 0604);
  platform::ReplaceTarget like;
  like.mode = 0600;
  bool created = true;
  const int fd = platform::open_appended_file(path, like, created);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(created);
  ASSERT_EQ(::write(fd, "second", 6), 6);
  ::close(fd);
  EXPECT_EQ(test_support::slurp(path), "first|second");
  EXPECT_EQ(stat_of(path).st_mode & 07777, 0604u);
}

TEST(AppendedFile, ANewOneTakesTheOwnerAndGroupAskedFor) {
  const auto nobody = test_support::unprivileged_user();
  if (!nobody) GTEST_SKIP() << "only root may give a file to another user";
  const test_support::Scratch s;
  platform::ReplaceTarget like;
  like.mode = 0640;
  like.uid = nobody->uid;
  like.gid = nobody->gid;
  bool created = false;
  const int fd = platform::open_appended_file(s.path("theirs"), like, created);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const struct stat st = stat_of(s.path("theirs"));
  EXPECT_EQ(st.st_uid, nobody->uid);
  EXPECT_EQ(st.st_gid, nobody->gid);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(AppendedFile, OnlyARegularFileIsOpenedAndNothingIsFollowedOrWaitedFor) {
  const test_support::Scratch s;
  ASSERT_EQ(::symlink(s.path("target").c_str(), s.path("link").c_str()), 0);
  ASSERT_EQ(::mkfifo(s.path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(s.path("dir").c_str(), 0700), 0);
  const struct {
    const char* name;
    int error;
  } cases[] = {{"link", ELOOP}, {"fifo", ENXIO}, {"dir", EISDIR}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ReplaceTarget like;
    like.mode = 0600;
    bool created = true;
    errno = 0;
    EXPECT_EQ(platform::open_appended_file(s.path(c.name), like, created), -1);
    EXPECT_EQ(errno, c.error);
    EXPECT_FALSE(created);
  }
  EXPECT_FALSE(s.exists("target")) << "the link was followed";

  // A FIFO that someone reads is opened, and refused for what it is.
  const int reader = ::open(s.path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  platform::ReplaceTarget like;
  bool created = true;
  errno = 0;
  EXPECT_EQ(platform::open_appended_file(s.path("fifo"), like, created), -1);
  EXPECT_EQ(errno, EINVAL);
  ::close(reader);
}

}  // namespace

}  // namespace logweed
