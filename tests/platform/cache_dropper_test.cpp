// The old log's cached pages dropped behind the reading, on the worker:
// what was asked for leaves the page cache, whether asked for at once or in
// ranges that join while the worker is busy, and the reader hands out the
// same lines as ever.
#include "platform/cache_dropper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fd.h"
#include "platform/in_file.h"
#include "support/scratch.h"

namespace logweed::platform {
namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kMiB = std::size_t{1} << 20;

// A file of lines, synced and read once, so its pages are cached and clean.
std::string cached_file(const test_support::Scratch& scratch, std::size_t size) {
  std::string text;
  for (int n = 0; text.size() < size; ++n) text += "+ 22 Dec 11:59:00 BINK line " + std::to_string(n) + "\n";
  text.resize(size - 1);
  text += '\n';
  scratch.write("log", text);
  std::string path = scratch.path("log");
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::vector<char> buf(kMiB);
  ::fsync(fd);
  while (::read(fd, buf.data(), buf.size()) > 0) {
  }
  ::close(fd);
  return path;
}

// How many pages of [from, to) are in the page cache.
std::size_t cached_pages(const std::string& path, std::size_t from, std::size_t to) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  const off_t size = ::lseek(fd, 0, SEEK_END);
  void* map = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  std::vector<unsigned char> in((static_cast<std::size_t>(size) + kPage - 1) / kPage);
  ::mincore(map, static_cast<std::size_t>(size), in.data());
  ::munmap(map, static_cast<std::size_t>(size));
  std::size_t n = 0;
  for (std::size_t p = from / kPage; p < to / kPage; ++p) n += in[p] & 1;
  return n;
}

TEST(CacheDropper, DropsTheRangesAskedForAndNoOther) {
  const test_support::Scratch scratch;
  const std::string path = cached_file(scratch, 24 * kMiB);
  ASSERT_EQ(cached_pages(path, 0, 24 * kMiB), 24 * kMiB / kPage) << "the file is not in the page cache";
  Fd file(::open(path.c_str(), O_RDONLY));
  CacheDropper dropper;
  // Ranges asked for in turn, some while the worker is still busy.
  for (std::size_t at = 0; at < 16 * kMiB; at += kMiB) ASSERT_TRUE(dropper.drop(file, at, at + kMiB));
  dropper.wait();
  EXPECT_EQ(cached_pages(path, 0, 16 * kMiB), 0u);
  EXPECT_EQ(cached_pages(path, 16 * kMiB, 24 * kMiB), 8 * kMiB / kPage);
}

TEST(CacheDropper, TheReaderDropsWhatItHasReadAndReadsAsBefore) {
  const test_support::Scratch scratch;
  const std::string path = cached_file(scratch, 40 * kMiB);
  const std::string text = scratch.read("log");
  InFile in;
  ASSERT_TRUE(in.open(path));
  std::string read;
  std::string_view block;
  while (in.next_lines(block)) {
    read += block;
    in.forget_behind();
    if (in.position() >= 32 * kMiB) break;
  }
  const std::uint64_t stopped = in.position();
  in.close();  // waits for the worker
  EXPECT_EQ(read, text.substr(0, stopped));
  // Dropped in steps of a few MiB: all but the last step's worth is gone.
  EXPECT_EQ(cached_pages(path, 0, 16 * kMiB), 0u);
}

}  // namespace
}  // namespace logweed::platform
