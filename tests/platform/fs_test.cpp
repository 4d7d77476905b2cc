#include "platform/fs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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

}  // namespace
