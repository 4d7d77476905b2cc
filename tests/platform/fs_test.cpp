#include "platform/fs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <string>
#include <unistd.h>

#include "support/launcher.h"
#include "support/scratch.h"
#include "support/test_files.h"

namespace logweed {

namespace {

// A file of the given text, open for reading at byte 5, gone at the end.
class OpenFile {
 public:
  explicit OpenFile(const std::string& text) {
    scratch_.write("file", text);
    fd_ = ::open(scratch_.path("file").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd_, 0);
    ::lseek(fd_, 5, SEEK_SET);
  }
  ~OpenFile() { ::close(fd_); }
  int fd() const { return fd_; }

 private:
  test_support::Scratch scratch_;
  int fd_ = -1;
};

TEST(ReadPieces, EvenlySpacedPiecesFromTheFirstToTheLastByteWithoutMovingTheOffset) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += static_cast<char>('A' + i % 26);
  const OpenFile file(text);
  // 1000 bytes in 4 pieces of 10: at 0, 330, 660 and 990.
  EXPECT_EQ(platform::read_pieces(file.fd(), 4, 10),
            text.substr(0, 10) + text.substr(330, 10) + text.substr(660, 10) + text.substr(990, 10));
  EXPECT_EQ(::lseek(file.fd(), 0, SEEK_CUR), 5);
  // No longer than the pieces: the whole file, once.
  EXPECT_EQ(platform::read_pieces(file.fd(), 4, 250), text);
  EXPECT_EQ(platform::read_pieces(file.fd(), 8, 1000), text);
  EXPECT_EQ(platform::read_pieces(file.fd(), 0, 10), "");
  const OpenFile empty("");
  EXPECT_EQ(platform::read_pieces(empty.fd(), 4, 10), "");
  EXPECT_EQ(platform::read_pieces(-1, 4, 10), "");
}

TEST(NotRegularFileReason, TellsWhyAPathIsNoRegularFile) {
  const test_support::Scratch scratch;
  const std::string dir = scratch.dir();
  const OpenFile file("text");
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink((dir + "/nowhere").c_str(), (dir + "/dangling").c_str()), 0);
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {dir, "is a directory, not a file"},
      {dir + "/missing.log", "No such file or directory"},
      {dir + "/missing/x.log", "No such file or directory"},
      {dir + "/dangling", "No such file or directory"},
      {dir + "/fifo", "not a regular file"},
      {"/dev/null", "not a regular file"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::not_regular_file_reason(c.path), c.reason) << c.path;
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Opens with like, and closes what was opened.
platform::AppendOpen append_open(const std::string& path, const platform::FileLike& like) {
  platform::AppendOpen opened = platform::open_own_append(path, like);
  if (opened.fd >= 0) ::close(opened.fd);
  return opened;
}

TEST(OpenOwnAppend, MakesANewFileWithExactlyThePermissionBitsWhateverTheUmask) {
  const test_support::Scratch s;
  const platform::FileLike like{0640, ::geteuid(), ::getegid()};
  for (const mode_t mask : {0000, 0022, 0077, 0777}) {
    SCOPED_TRACE(mask);
    const std::string path = s.path("new" + std::to_string(mask));
    const mode_t old = ::umask(mask);
    const platform::AppendOpen opened = append_open(path, like);
    ::umask(old);
    EXPECT_GE(opened.fd, 0);
    EXPECT_TRUE(opened.created);
    EXPECT_EQ(opened.length, 0u);
    EXPECT_EQ(mode_of(path), 0640u);
  }
}

TEST(OpenOwnAppend, AnExistingFileIsAppendedToAndNarrowedNeverWidened) {
  const test_support::Scratch s;
  s.write("wide", "0123456789");
  ::chmod(s.path("wide").c_str(), 0644);
  s.write("narrow", "01234");
  ::chmod(s.path("narrow").c_str(), 0600);
  const platform::AppendOpen wide = platform::open_own_append(s.path("wide"), {0600, ::geteuid(), ::getegid()});
  ASSERT_GE(wide.fd, 0);
  EXPECT_FALSE(wide.created);
  EXPECT_EQ(wide.length, 10u);
  EXPECT_EQ(::write(wide.fd, "ab", 2), 2);
  ::close(wide.fd);
  EXPECT_EQ(s.read("wide"), "0123456789ab");
  EXPECT_EQ(mode_of(s.path("wide")), 0600u);
  const platform::AppendOpen narrow = append_open(s.path("narrow"), {0644, ::geteuid(), ::getegid()});
  EXPECT_GE(narrow.fd, 0);
  EXPECT_EQ(narrow.length, 5u);
  EXPECT_EQ(mode_of(s.path("narrow")), 0600u);
}

TEST(OpenOwnAppend, RefusesWhatIsNoRegularFileWithoutFollowingOrWaiting) {
  const test_support::Scratch s;
  s.write("victim", "the victim's own text\n");
  ::chmod(s.path("victim").c_str(), 0644);
  ASSERT_EQ(::symlink(s.path("victim").c_str(), s.path("link").c_str()), 0);
  ASSERT_EQ(::symlink(s.path("nowhere").c_str(), s.path("dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo(s.path("fifo").c_str(), 0666), 0);
  ASSERT_EQ(::mkfifo(s.path("read-fifo").c_str(), 0666), 0);
  // A FIFO that has a reader would take an open for writing at once.
  const int reader = ::open(s.path("read-fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::mkdir(s.path("dir").c_str(), 0755), 0);
  struct Case {
    std::string path;
    std::string refused;
    int error;
  };
  const Case cases[] = {
      {s.path("link"), "is a symbolic link, not followed", 0},
      {s.path("dangling"), "is a symbolic link, not followed", 0},
      {s.path("fifo"), "is a FIFO, not a file", 0},
      {s.path("read-fifo"), "is a FIFO, not a file", 0},
      {"/dev/null", "is a character device, not a file", 0},
      {s.path("dir"), "", EISDIR},
      {s.path("no-dir/file"), "", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const platform::AppendOpen opened = append_open(c.path, {0600, ::geteuid(), ::getegid()});
    EXPECT_EQ(opened.fd, -1);
    EXPECT_EQ(opened.refused, c.refused);
    EXPECT_EQ(opened.error, c.error);
  }
  ::close(reader);
  EXPECT_EQ(s.read("victim"), "the victim's own text\n");
  EXPECT_EQ(mode_of(s.path("victim")), 0644u);
  EXPECT_FALSE(test_support::exists(s.path("nowhere")));
}

TEST(OpenOwnAppend, AFileOfAnotherUserIsUsedOnlyWhenItIsTheOneGivenAsOwner) {
  const auto other = test_support::unprivileged_user();
  if (!other) GTEST_SKIP() << "needs root, to give files to another user";
  const test_support::Scratch s;
  s.write("theirs", "theirs\n");
  ::chmod(s.path("theirs").c_str(), 0666);
  ASSERT_EQ(::chown(s.path("theirs").c_str(), other->uid, other->gid), 0);
  const platform::AppendOpen refused = append_open(s.path("theirs"), {0600, 0, 0});
  EXPECT_EQ(refused.fd, -1);
  EXPECT_EQ(refused.refused, "owned by uid " + std::to_string(other->uid));
  EXPECT_EQ(mode_of(s.path("theirs")), 0666u);
  const platform::AppendOpen taken = append_open(s.path("theirs"), {0640, other->uid, other->gid});
  EXPECT_GE(taken.fd, 0);
  EXPECT_EQ(mode_of(s.path("theirs")), 0640u);
  // A new one is given the owner and group.
  const platform::AppendOpen made = append_open(s.path("made"), {0640, other->uid, other->gid});
  EXPECT_TRUE(made.created);
  struct stat st {};
  ASSERT_EQ(::stat(s.path("made").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, other->uid);
  EXPECT_EQ(st.st_gid, other->gid);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // A device made under the name is not opened.
  if (::mknod(s.path("device").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
    EXPECT_EQ(append_open(s.path("device"), {0600, 0, 0}).refused, "is a character device, not a file");
  }
}

TEST(CurrentDirectory, IsTheAbsolutePathOfTheProcesssDirectory) {
  const test_support::Scratch scratch;
  char* real = ::realpath(scratch.dir().c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const int back = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::chdir(scratch.dir().c_str()), 0);
  EXPECT_EQ(platform::current_directory(), real);
  ASSERT_EQ(::fchdir(back), 0);
  ::close(back);
  std::free(real);
}

TEST(CurrentDirectory, ARemovedOneIsNamedAsDeleted) {
  const test_support::Scratch scratch;
  char* real = ::realpath(scratch.dir().c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string gone = std::string(real) + "/gone";
  std::free(real);
  ASSERT_EQ(::mkdir(gone.c_str(), 0700), 0);
  const int back = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::chdir(gone.c_str()), 0);
  ASSERT_EQ(::rmdir(gone.c_str()), 0);
  const std::string named = platform::current_directory();
  ASSERT_EQ(::fchdir(back), 0);
  ::close(back);
  EXPECT_EQ(named, "the deleted directory " + gone);
}

}  // namespace

}  // namespace logweed
