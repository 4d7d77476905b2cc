// Writes into the log around the replacement, driven step by step through
// the test build of the program (failing_calls_main.cpp): a line written
// into the old file right after the rename is carried over into the new
// log, exactly once and intact; with leases, a writer that opens the new
// log meanwhile blocks until the carry-over is done, and its line, written
// in two halves, stays intact after it. Without leases (another file
// system, no permission) the old file is polled for quiet instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reliability/reliability_support.h"

namespace logweed {

namespace {

using logweed::test_support::day_block;
using logweed::test_support::Launch;
using logweed::test_support::launch;
using logweed::test_support::Result;
using logweed::test_support::run;
using logweed::test_support::Scratch;
using logweed::test_support::slurp;
using logweed::test_support::spit;
using logweed::test_support::text_lines;
using logweed::test_support::work_files_in;

int count_of(const std::vector<std::string>& lines, const std::string& line) {
  int n = 0;
  for (const std::string& l : lines) n += l == line ? 1 : 0;
  return n;
}

TEST(CarryOver, ALineWrittenIntoTheOldFileAfterTheRenameIsCarriedOverWhole) {
  const std::string late = "+ 22 Dec 11:59:59 WRIT late line into the old file";
  const std::string halves = "+ 22 Dec 11:59:59 WRIT a line in two halves";
  struct Case {
    const char* what;
    std::string faults;
    bool half_writer;
  };
  const Case cases[] = {
      {"leases", "rename LATE TMP1.$$$", false},
      {"leases, a writer of the new log in two halves meanwhile", "rename RACE TMP1.$$$", true},
      {"leases refused", "rename LATE TMP1.$$$\nlease EACCES *", false},
  };
  std::string log;
  for (int day = 10; day <= 22; ++day) log += day_block("BK", day, 30, "old");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    rel::configure(s);
    spit(s.path("LOG"), log);
    Launch l = launch(s.dir(), {"/a", "7", "LOG", "BK"});
    l.program = RELIABILITY_FAILING_CALLS_BIN;
    l.env = {{"LOGWEED_TEST_FAULTS", c.faults}};
    const Result o = run(l);
    ASSERT_EQ(o.exit_code, 0) << o.describe();
    const std::vector<std::string> now = text_lines(slurp(s.path("LOG")));
    EXPECT_EQ(count_of(now, late), 1) << "the late line is not in the new log once";
    if (c.half_writer) {
      EXPECT_EQ(count_of(now, halves), 1) << "the writer's line is not whole and once in the new log";
      // The writer waited for the carried line.
      EXPECT_EQ(now.back(), halves);
    }
    for (const std::string& line : now) {
      if (line.find("WRIT") == std::string::npos) continue;
      EXPECT_TRUE(line == late || line == halves) << "cut: " << line;
    }
    EXPECT_TRUE(work_files_in(s.dir()).empty());
  }
}

}  // namespace

}  // namespace logweed
