// Which lines the dates select as the cut, end to end: a log of the wrong
// type is an error that names the type it looks like, and in every family
// a clock that jumped back does not cut away a recent day.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/launcher.h"
#include "support/sample_logs.h"
#include "support/scratch.h"
#include "support/site.h"
#include "support/test_files.h"

namespace logweed {

namespace {

using logweed::test_support::configure_packer;
using logweed::test_support::day_block;
using logweed::test_support::exists;
using logweed::test_support::launch;
using logweed::test_support::Result;
using logweed::test_support::run;
using logweed::test_support::Scratch;
using logweed::test_support::slurp;
using logweed::test_support::work_files_in;

// The types whose dates each family's lines hold, as the error names them.
std::string read_as(const std::string& type) {
  if (type == "DB") return "DB";
  if (type == "BK" || type == "TI") return "BK (and TI)";
  if (type == "EZ") return "EZ";
  return "FD (and RA, TS, FM)";
}

bool same_family(const std::string& a, const std::string& b) { return read_as(a) == read_as(b); }

std::string real_log(const std::string& name) {
  const std::string path = std::string(LOGWEED_REAL_LOGS_DIR) + "/" + name;
  if (!exists(path)) ADD_FAILURE() << "no real log at " << path;
  return slurp(path);
}

void expect_wrong_type(const std::string& log, const std::string& asked, const std::string& detail_end) {
  Scratch s;
  configure_packer(s);
  s.write("LOG", log);
  const Result r = run(launch(s.dir(), {"/a", "7", "LOG", asked}));
  EXPECT_EQ(r.exit_code, 10) << r.describe();
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: The log type specified is wrong!\nlogweed: LOG: no line holds a date of the " + asked +
                       " form" + detail_end + "\n");
  EXPECT_TRUE(s.read("LOG") == log) << "the log was changed";
  EXPECT_FALSE(exists(s.path("2212126." + asked))) << "an archive file was left";
  EXPECT_TRUE(work_files_in(s.dir()).empty());
}

// Each family's log given as every type of another family.
TEST(WrongType, ALogOfAnotherFamilyStopsWithTheTypesItReadsAs) {
  const std::vector<std::string> codes = {"DB", "FD", "RA", "TS", "FM", "TI", "EZ", "BK"};
  for (const std::string written : {"DB", "FD", "BK", "EZ"}) {
    std::string log;
    for (int day = 10; day <= 22; ++day) log += day_block(written, day, 5, "entry");
    for (const std::string& asked : codes) {
      if (same_family(written, asked)) continue;
      SCOPED_TRACE(written + " log given as " + asked);
      expect_wrong_type(log, asked, "; its lines read as " + read_as(written));
    }
  }
}

// What sysops met: binkd's log given as FD, hpt's as BK, ended every night
// with exit code 0 and a date that never was.
TEST(WrongType, RealLogsGivenTheWrongType) {
  expect_wrong_type(real_log("BK/binkd-1.1a-115-amiga-2026.log"), "FD", "; its lines read as BK (and TI)");
  expect_wrong_type(real_log("TS/hpt-1.9.0-lnx-2020.log"), "BK", "; its lines read as FD (and RA, TS, FM)");
  expect_wrong_type(real_log("TS/hpt-1.9.0-lnx-2020.log"), "DB", "; its lines read as FD (and RA, TS, FM)");
}

// Days 1 to 17 and 19 to 25 of December, then a stray day of 18 December
// behind them (the clock was set back): keeping 7 days on the 25th cuts at
// 19 December and keeps everything behind it, with or without archiving.
TEST(ClockJump, AStrayDayBehindTheRecentDaysCutsNoneOfThemInAnyFamily) {
  for (const std::string type : {"DB", "FD", "RA", "TS", "FM", "TI", "EZ", "BK"}) {
    for (const bool archiving : {true, false}) {
      SCOPED_TRACE(type + (archiving ? ", archiving" : ", not archiving"));
      std::string old_days, recent;
      for (int day = 1; day <= 17; ++day) old_days += day_block(type, day, 4, "old");
      for (int day = 19; day <= 25; ++day) recent += day_block(type, day, 4, "recent");
      recent += day_block(type, 18, 3, "stray");
      Scratch s;
      configure_packer(s);
      s.write("LOG", old_days + recent);
      std::vector<std::string> args = {"7", "LOG", type};
      if (archiving) args.insert(args.begin(), "/a");
      const Result r = run(launch(s.dir(), args, "2026-12-25 12:00:00"));
      ASSERT_EQ(r.exit_code, 0) << r.describe();
      const std::string now = s.read("LOG");
      EXPECT_TRUE(now.compare(0, recent.size(), recent) == 0) << "the recent days are not the new log's start";
      const std::string archive = "2512126." + type;
      if (archiving) {
        EXPECT_TRUE(s.read(archive) == old_days) << "the archive is not the days before the 19th";
      } else {
        EXPECT_FALSE(exists(s.path(archive)));
      }
    }
  }
}

}  // namespace

}  // namespace logweed
