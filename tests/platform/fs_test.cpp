/*
 * Runs the file-system helpers against real files, FIFOs, links and directories made in a scratch
 * directory. The first test reads samples through a descriptor whose offset was moved beforehand,
 * so a helper that disturbs it is caught. The path check compares reason texts, and the directory
 * tests move the whole process and must move it back before their scratch directory goes away.
 */
#include "platform/fs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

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
    fd_ = platform::Fd(::open(scratch_.path("file").c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(fd_.valid());
    ::lseek(fd_.get(), 5, SEEK_SET);
  }
  [[nodiscard]] const platform::Fd& fd() const { return fd_; }
  [[nodiscard]] std::string path() const { return scratch_.path("file"); }

 private:
  // Declared before fd_, so destruction in reverse order closes the descriptor before the
  // directory is removed.
  test_support::Scratch scratch_;
  platform::Fd fd_;
};

TEST(ReadPieces, EvenlySpacedPiecesFromTheFirstToTheLastByteWithoutMovingTheOffset) {
  std::string text;
  // The letters repeat every 26 bytes, so the pieces at 0, 330, 660 and 990 begin with A, S, K and
  // C; a piece read from the wrong place shows up.
  for (int i = 0; i < 1000; ++i) text += static_cast<char>('A' + i % 26);
  const OpenFile file(text);
  // 1000 bytes in 4 pieces of 10: at 0, 330, 660 and 990.
  EXPECT_EQ(platform::read_pieces(file.fd(), 4, 10),
            text.substr(0, 10) + text.substr(330, 10) + text.substr(660, 10) + text.substr(990, 10));
  // Seeking by 0 from the current position only reports the offset, still the 5 set by OpenFile.
  EXPECT_EQ(::lseek(file.fd().get(), 0, SEEK_CUR), 5);
  // No longer than the pieces: the whole file, once.
  EXPECT_EQ(platform::read_pieces(file.fd(), 4, 250), text);
  // 8 pieces of 1000 ask for 8000 bytes of a 1000-byte file; the bytes must not be repeated.
  EXPECT_EQ(platform::read_pieces(file.fd(), 8, 1000), text);
  EXPECT_EQ(platform::read_pieces(file.fd(), 0, 10), "");
  const OpenFile empty("");
  EXPECT_EQ(platform::read_pieces(empty.fd(), 4, 10), "");
  EXPECT_EQ(platform::read_pieces(platform::Fd(), 4, 10), "");
}

TEST(CheckRegularFile, TellsWhyAPathIsNoRegularFile) {
  const test_support::Scratch scratch;
  const std::string& dir = scratch.dir();
  const OpenFile file("text");
  // Nothing opens this FIFO for writing, so a check that made a blocking open for reading would
  // hang here.
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  // The link itself exists but its target does not, so the expected reason is that of the target:
  // links are followed.
  ASSERT_EQ(::symlink((dir + "/nowhere").c_str(), (dir + "/dangling").c_str()), 0);
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {file.path(), ""},
      {dir, "is a directory, not a file"},
      {dir + "/missing.log", "No such file or directory"},
      {dir + "/missing/x.log", "No such file or directory"},
      {dir + "/dangling", "No such file or directory"},
      {dir + "/fifo", "not a regular file"},
      {"/dev/null", "not a regular file"},
  };
  for (const Case& c : cases) {
    const platform::Status regular = platform::check_regular_file(c.path);
    // error() is read only after a failure; an empty reason in the table stands for success.
    EXPECT_EQ(regular ? "" : regular.error().reason(), c.reason) << c.path;
  }
}

TEST(CurrentDirectory, IsTheAbsolutePathOfTheProcesssDirectory) {
  const test_support::Scratch scratch;
  // The scratch path may lead through a symbolic link, so the comparison is with the resolved
  // path. realpath allocates the result, which is freed below.
  char* real = ::realpath(scratch.dir().c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  // A descriptor of the starting directory lets fchdir return there without needing its path.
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
  // Taken while the process stands in the removed directory, but compared only after it is back in
  // one that exists.
  const std::string named = platform::current_directory();
  ASSERT_EQ(::fchdir(back), 0);
  ::close(back);
  EXPECT_EQ(named, "the deleted directory " + gone);
}

}  // namespace

}  // namespace logweed
