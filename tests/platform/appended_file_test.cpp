/*
 * Checks two ways of opening a file for appending, open_appended_file and open_own_append, against
 * real files, links, FIFOs and directories in a scratch directory. The main difference is what
 * happens to a file that is already there: the first leaves its permission bits as they are, the
 * second takes away bits the caller did not ask for but adds none. Results are judged by the
 * returned created flag, length or error, and then by reading mode, owner and text back from disk.
 * The umask belongs to the whole process, so tests that change it put it back before they assert.
 * Tests that give files to another user are skipped without root.
 */
#include "platform/appended_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/file_trust.h"
#include "support/launcher.h"
#include "support/scratch.h"
#include "support/test_files.h"

namespace logweed {

namespace {

// Uses lstat, so a symbolic link would be described itself and not its target. A failure is
// recorded but does not stop the test, and the caller then gets a zeroed struct.
struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(AppendedFile, ANewOneHasExactlyTheModeAskedForWhateverTheUmask) {
  const test_support::Scratch s;
  // The umask alone would spoil two of these: 0644 under 0077 comes out as 0600, and 0660 under
  // 0022 as 0640. The mode given to open is therefore not enough.
  for (const auto& [umask_value, mode] : {std::pair{0000u, 0640u}, std::pair{0077u, 0644u}, std::pair{0022u, 0660u}}) {
    SCOPED_TRACE(::testing::Message() << std::oct << "umask " << umask_value << ", mode " << mode);
    // The number is printed in decimal (0640 gives new416), and the three modes differ, so each
    // pass creates a file of its own.
    const std::string path = s.path("new" + std::to_string(mode));
    platform::ReplaceTarget like;
    like.mode = mode | 04000;  // set-id bits are never given
    like.uid = ::getuid();
    like.gid = ::getgid();
    // Restored right after the call, since a failing ASSERT returns from the test and would leave
    // the changed umask to later tests.
    const mode_t old = ::umask(umask_value);
    const auto opened = platform::open_appended_file(path, like);
    ::umask(old);
    ASSERT_TRUE(opened) << opened.error().reason();
    EXPECT_TRUE(opened->created);
    // The mask 07777 keeps the set-id bits in view, so a 04000 passed through would fail here.
    EXPECT_EQ(stat_of(path).st_mode & 07777, mode);
  }
}

TEST(AppendedFile, AnExistingOneKeepsItsModeAndIsWrittenAtItsEnd) {
  const test_support::Scratch s;
  const std::string path = s.path("old");
  test_support::spit(path, "first|");
  ::chmod(path.c_str(), 0604);
  platform::ReplaceTarget like;
  // Differs from the file's 0604, so that a mode applied to an existing file would show.
  like.mode = 0600;
  {
    const auto opened = platform::open_appended_file(path, like);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->created);
    // Both pieces are six bytes long: written at offset 0 instead of the end, this would leave
    // just "second".
    ASSERT_EQ(::write(opened->fd.get(), "second", 6), 6);
  }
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
  ASSERT_TRUE(platform::open_appended_file(s.path("theirs"), like));
  const struct stat st = stat_of(s.path("theirs"));
  EXPECT_EQ(st.st_uid, nobody->uid);
  EXPECT_EQ(st.st_gid, nobody->gid);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(AppendedFile, OnlyARegularFileIsOpenedAndNothingIsFollowedOrWaitedFor) {
  const test_support::Scratch s;
  // The target does not exist, so an open that followed the link and created the file would leave
  // it behind to be seen below.
  ASSERT_EQ(::symlink(s.path("target").c_str(), s.path("link").c_str()), 0);
  // Nobody reads this FIFO yet, so a blocking open for writing would hang the test.
  ASSERT_EQ(::mkfifo(s.path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(s.path("dir").c_str(), 0700), 0);
  const struct {
    const char* name;
    const char* reason;
    int error;  // 0 for a refusal
  } cases[] = {
      {"link", "is a symbolic link", 0}, {"fifo", "is not a regular file", 0}, {"dir", "Is a directory", EISDIR}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ReplaceTarget like;
    like.mode = 0600;
    const auto opened = platform::open_appended_file(s.path(c.name), like);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, c.error);
    EXPECT_EQ(opened.error().reason(), c.reason);
  }
  EXPECT_FALSE(s.exists("target")) << "the link was followed";

  // A FIFO that someone reads is opened, and refused for what it is.
  const int reader = ::open(s.path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const auto opened = platform::open_appended_file(s.path("fifo"), platform::ReplaceTarget{});
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().refused());
  EXPECT_EQ(opened.error().reason(), "is not a regular file");
  ::close(reader);
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  // If lstat fails, this is 0, because st starts zeroed.
  return st.st_mode & 07777;
}

// Opens with like; what was opened is closed when the result goes.
platform::Result<platform::AppendedFile> append_open(const std::string& path, const platform::FileLike& like) {
  return platform::open_own_append(path, like);
}

// What a refusal or an error says; empty for a file that was opened.
std::string refusal_of(const platform::Result<platform::AppendedFile>& opened) {
  // Empty on success, so comparing with an expected reason also fails when the file was opened
  // after all.
  return opened ? std::string() : opened.error().reason();
}

TEST(OpenOwnAppend, MakesANewFileWithExactlyThePermissionBitsWhateverTheUmask) {
  const test_support::Scratch s;
  const platform::FileLike like{0640, ::geteuid(), ::getegid()};
  // 0777 strips every bit: a file created with 0640 would start as 0000.
  for (const mode_t mask : {0000, 0022, 0077, 0777}) {
    SCOPED_TRACE(mask);
    const std::string path = s.path("new" + std::to_string(mask));
    const mode_t old = ::umask(mask);
    const auto opened = append_open(path, like);
    ::umask(old);
    ASSERT_TRUE(opened) << refusal_of(opened);
    EXPECT_TRUE(opened->created);
    EXPECT_EQ(opened->length, 0u);
    EXPECT_EQ(mode_of(path), 0640u);
  }
}

// Both cases end with the bits that file and request share: 0644 asked as 0600 becomes 0600, and
// 0600 asked as 0644 stays 0600.
TEST(OpenOwnAppend, AnExistingFileIsAppendedToAndNarrowedNeverWidened) {
  const test_support::Scratch s;
  s.write("wide", "0123456789");
  ::chmod(s.path("wide").c_str(), 0644);
  s.write("narrow", "01234");
  ::chmod(s.path("narrow").c_str(), 0600);
  {
    const auto wide = platform::open_own_append(s.path("wide"), {0600, ::geteuid(), ::getegid()});
    ASSERT_TRUE(wide) << refusal_of(wide);
    EXPECT_FALSE(wide->created);
    // The length is that at opening, so the two bytes written next do not count.
    EXPECT_EQ(wide->length, 10u);
    EXPECT_EQ(::write(wide->fd.get(), "ab", 2), 2);
  }
  EXPECT_EQ(s.read("wide"), "0123456789ab");
  EXPECT_EQ(mode_of(s.path("wide")), 0600u);
  const auto narrow = append_open(s.path("narrow"), {0644, ::geteuid(), ::getegid()});
  ASSERT_TRUE(narrow) << refusal_of(narrow);
  EXPECT_EQ(narrow->length, 5u);
  EXPECT_EQ(mode_of(s.path("narrow")), 0600u);
}

TEST(OpenOwnAppend, RefusesWhatIsNoRegularFileWithoutFollowingOrWaiting) {
  const test_support::Scratch s;
  // Its mode is wider than the 0600 asked for below, so following the link would show as a
  // narrowed mode even if nothing were written.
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
    std::string reason;
    int error;  // 0 for a refusal
  };
  const Case cases[] = {
      {s.path("link"), "is a symbolic link, not followed", 0},
      {s.path("dangling"), "is a symbolic link, not followed", 0},
      {s.path("fifo"), "is a FIFO, not a file", 0},
      {s.path("read-fifo"), "is a FIFO, not a file", 0},
      {"/dev/null", "is a character device, not a file", 0},
      {s.path("dir"), "Is a directory", EISDIR},
      {s.path("no-dir/file"), "No such file or directory", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto opened = append_open(c.path, {0600, ::geteuid(), ::getegid()});
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().reason(), c.reason);
    EXPECT_EQ(opened.error().code, c.error);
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
  // The owner asked for is root, and the file belongs to someone else.
  EXPECT_EQ(refusal_of(append_open(s.path("theirs"), {0600, 0, 0})), "owned by " + platform::user_name(other->uid));
  // The refusal has to come before any narrowing: a refused file keeps its 0666.
  EXPECT_EQ(mode_of(s.path("theirs")), 0666u);
  EXPECT_TRUE(append_open(s.path("theirs"), {0640, other->uid, other->gid}));
  EXPECT_EQ(mode_of(s.path("theirs")), 0640u);
  // A new one is given the owner and group.
  const auto made = append_open(s.path("made"), {0640, other->uid, other->gid});
  ASSERT_TRUE(made) << refusal_of(made);
  EXPECT_TRUE(made->created);
  struct stat st {};
  ASSERT_EQ(::stat(s.path("made").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, other->uid);
  EXPECT_EQ(st.st_gid, other->gid);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // A device made under the name is not opened.
  if (::mknod(s.path("device").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
    // The node was made by root, the owner asked for, so only its type can be the reason. Where
    // mknod is not permitted, this check is passed over.
    EXPECT_EQ(refusal_of(append_open(s.path("device"), {0600, 0, 0})), "is a character device, not a file");
  }
}

}  // namespace

}  // namespace logweed
