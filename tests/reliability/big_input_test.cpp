// Sizes that break fixed buffers and 32-bit counters: a 100 MB line, and a
// log over 4 GiB (a sparse file, so it costs little disk).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>

#include "reliability/reliability_support.h"

namespace logweed {

namespace {

using logweed::test_support::archive_name;
using logweed::test_support::dated_line;
using logweed::test_support::day_block;
using logweed::test_support::entry_line_count;
using logweed::test_support::launch;
using logweed::test_support::Result;
using logweed::test_support::run;
using logweed::test_support::Scratch;
using logweed::test_support::slurp;
using logweed::test_support::spit;
using logweed::test_support::text_lines;
using logweed::test_support::work_files_in;

std::string days(const std::string& type, std::initializer_list<int> list) {
  std::string s;
  for (int d : list) s += day_block(type, d, 20, "entry");
  return s;
}

TEST(BigInput, ALineOf100MegabytesStaysWholeInTheArchiveOrInTheNewLog) {
  struct Case {
    const char* where;
    std::string type;
    int day;  // of the long line: archived before the 15th, kept from it on
  };
  const Case cases[] = {{"archived", "DB", 12}, {"kept", "BK", 16}};
  const std::string text(100u << 20, 'x');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Scratch s;
    rel::configure(s);
    const std::string long_line = dated_line(c.type, c.day, "long " + text);
    std::string old_log = days(c.type, {10, 11});
    if (c.day < 15) old_log += long_line + "\r\n";
    old_log += days(c.type, {14, 15, 16});
    if (c.day >= 15) old_log += long_line + "\r\n";
    old_log += days(c.type, {20, 22});
    spit(s.path("LOG"), old_log);
    const Result o = run(launch(s.dir(), {"/a", "7", "LOG", c.type}));
    ASSERT_EQ(o.exit_code, 0) << o.describe();
    const std::string now = slurp(s.path("LOG"));
    const std::string archive = slurp(s.path(archive_name(c.type)));
    EXPECT_TRUE(rel::lines_conserved(old_log, archive, now, entry_line_count(c.type)));
    const std::string& holder = c.day < 15 ? archive : now;
    EXPECT_NE(holder.find(long_line + "\r\n"), std::string::npos) << "the long line is not whole";
    EXPECT_TRUE(work_files_in(s.dir()).empty());
  }
}

// A log of 4.5 GiB: one old line, then NUL-filled lines of 16 MiB that
// belong to it, then the days to keep. The sizes in the entries and in the
// dry run's report are the true ones.
TEST(BigInput, ALogOver4GiBIsMeasuredAndReportedWith64BitCounts) {
  Scratch s;
  rel::configure(s);
  const std::string log = s.path("LOG");
  const std::string head = "12/10/126 10:00  one old line, then the hole\r\n";
  const std::string kept = days("DB", {15, 18, 22});
  constexpr std::uint64_t kLine = 16ull << 20;
  constexpr std::uint64_t kHole = 4608ull << 20;  // 4.5 GiB
  std::uint64_t bare_line_feeds = 0;
  {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    for (std::uint64_t at = head.size() + kLine; at < kHole; at += kLine, ++bare_line_feeds)
      ASSERT_EQ(::pwrite(fd, "\n", 1, static_cast<off_t>(at)), 1);
    ASSERT_EQ(::pwrite(fd, "\n", 1, static_cast<off_t>(kHole)), 1);
    ++bare_line_feeds;
    ASSERT_EQ(::pwrite(fd, kept.data(), kept.size(), static_cast<off_t>(kHole + 1)), static_cast<ssize_t>(kept.size()));
    ::close(fd);
  }
  struct stat st {};
  ASSERT_EQ(::stat(log.c_str(), &st), 0);
  if (static_cast<std::uint64_t>(st.st_blocks) * 512 > (64u << 20))
    GTEST_SKIP() << "this file system does not keep the file sparse";
  const auto size = static_cast<std::uint64_t>(st.st_size);
  ASSERT_GT(size, 4ull << 30);

  // The dry run: counts only, archive included, nothing written.
  const Result dry = run(launch(s.dir(), {"--dry-run", "/a", "7", "LOG", "DB"}));
  ASSERT_EQ(dry.exit_code, 0) << dry.describe();
  const std::uint64_t found_at = kHole + 1;
  EXPECT_NE(dry.out.find("found at byte " + std::to_string(found_at)), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("Log size: " + std::to_string(size) + " bytes."), std::string::npos) << dry.out;
  EXPECT_NE(dry.out.find("Would keep: " + std::to_string(text_lines(kept).size()) + " lines, " +
                         std::to_string(kept.size()) + " bytes."),
            std::string::npos)
      << dry.out;
  // The archive keeps the NUL lines' bare line feeds as they are.
  EXPECT_NE(dry.out.find("Would archive: " + std::to_string(1 + bare_line_feeds) + " lines, " +
                         std::to_string(found_at) + " bytes into 2212126.DB"),
            std::string::npos)
      << dry.out;
  EXPECT_NE(dry.out.find("Would save: " + std::to_string(size - kept.size()) + " bytes."), std::string::npos)
      << dry.out;

  const Result o = run(launch(s.dir(), {"7", "LOG", "DB"}));
  ASSERT_EQ(o.exit_code, 0) << o.describe();
  const std::string now = slurp(log);
  ASSERT_EQ(now.compare(0, kept.size(), kept), 0) << "the kept days open the new log";
  const std::uint64_t saved = size - kept.size();
  const std::string want =
      "Log trimming saved " + std::to_string(saved) + " bytes, " + std::to_string(saved * 100 / size) + "%";
  EXPECT_NE(now.find(want), std::string::npos) << want << "\n" << now.substr(kept.size());
  EXPECT_TRUE(work_files_in(s.dir()).empty());
}

}  // namespace

}  // namespace logweed
