#include "platform/fs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace {

// A file of the given text, open for reading, gone at the end.
class OpenFile {
 public:
  explicit OpenFile(const std::string& text) {
    char name[] = "/tmp/logweed-fs-test-XXXXXX";
    fd_ = ::mkstemp(name);
    name_ = name;
    EXPECT_EQ(::write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::lseek(fd_, 5, SEEK_SET);
  }
  ~OpenFile() {
    ::close(fd_);
    ::unlink(name_.c_str());
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::string name_;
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
  char tmpl[] = "/tmp/logweed-fs-test-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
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
  ::unlink((dir + "/fifo").c_str());
  ::unlink((dir + "/dangling").c_str());
  ::rmdir(dir.c_str());
}

TEST(CurrentDirectory, IsTheAbsolutePathOfTheProcesssDirectory) {
  char tmpl[] = "/tmp/logweed-fs-test-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  char* real = ::realpath(tmpl, nullptr);
  ASSERT_NE(real, nullptr);
  const int back = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::chdir(tmpl), 0);
  EXPECT_EQ(platform::current_directory(), real);
  ASSERT_EQ(::fchdir(back), 0);
  ::close(back);
  ::rmdir(real);
  std::free(real);
}

}  // namespace
