// BinkleyTerm-family logs of more than a year, end to end: the years of
// their lines follow the log's order, so a log that was never trimmed keeps
// exactly its last days on the first night, and lines a few days out of
// order across the new year turn no year.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "support/binkley_logs.h"
#include "support/launcher.h"
#include "support/scratch.h"
#include "support/site.h"
#include "support/test_files.h"

namespace logweed {

namespace {

using logweed::test_support::binkley_line;
using logweed::test_support::configure_packer;
using logweed::test_support::exists;
using logweed::test_support::launch;
using logweed::test_support::Result;
using logweed::test_support::run;
using logweed::test_support::Scratch;

std::int64_t day_of(int day, int month, int year) { return day_number(day, month, year); }

// A binkd log of days first to last, n lines a day, CR LF, and where each
// day begins.
struct DaysLog {
  std::string text;
  std::vector<std::size_t> starts;
  std::int64_t first = 0;

  [[nodiscard]] std::size_t start_of(std::int64_t day) const { return starts[static_cast<std::size_t>(day - first)]; }
};
DaysLog days_of_lines(std::int64_t first, std::int64_t last, int n, bool tick) {
  DaysLog log;
  log.first = first;
  for (std::int64_t day = first; day <= last; ++day) {
    log.starts.push_back(log.text.size());
    log.text += binkley_line(day, tick, "BEGIN, binkd/1.1a") + "\r\n";
    for (int k = 1; k < n; ++k)
      log.text += binkley_line(day, tick, "session with 2:5020/1 " + std::to_string(k)) + "\r\n";
  }
  return log;
}

struct Trimmed {
  Result result;
  std::string log;
  std::string archive;
};

Trimmed trim(const std::string& log, const std::string& type, const std::string& days, const std::string& when,
             const std::string& archive_name, bool dry_run = false) {
  Scratch s;
  configure_packer(s);
  s.write("binkd.log", log);
  std::vector<std::string> args = {"/a", days, "binkd.log", type};
  if (dry_run) args.insert(args.begin(), "--dry-run");
  Trimmed t;
  t.result = run(launch(s.dir(), args, when));
  t.log = s.read("binkd.log");
  t.archive = exists(s.path(archive_name)) ? s.read(archive_name) : "";
  return t;
}

// A log from 1 October 2025 to 2 January 2027, never trimmed, trimmed with
// 14 on 3 January 2027: its last 14 days stay, from 20 December 2026, and
// every line before them is archived, the December of 2025 among them.
TEST(BinkleyYears, AFifteenMonthLogNeverTrimmedKeepsExactlyItsLastFourteenDays) {
  for (const std::string type : {"BK", "TI"}) {
    SCOPED_TRACE(type);
    const DaysLog log = days_of_lines(day_of(1, 10, 2025), day_of(2, 1, 2027), 6, type == "TI");
    const std::size_t cut = log.start_of(day_of(20, 12, 2026));
    const Trimmed dry = trim(log.text, type, "14", "2027-01-03 12:00:00", "0301127." + type, true);
    ASSERT_EQ(dry.result.exit_code, 0) << dry.result.describe();
    EXPECT_NE(dry.result.out.find("Save date: 20 Dec 2026, found at byte " + std::to_string(cut) +
                                  " after 0 recalculations.\n"),
              std::string::npos)
        << dry.result.out;
    const Trimmed t = trim(log.text, type, "14", "2027-01-03 12:00:00", "0301127." + type);
    ASSERT_EQ(t.result.exit_code, 0) << t.result.describe();
    EXPECT_EQ(t.result.out, "");
    const std::string kept = log.text.substr(cut);
    EXPECT_EQ(t.log.compare(0, kept.size(), kept), 0) << "the log does not begin on 20 December 2026";
    EXPECT_TRUE(t.archive == log.text.substr(0, cut)) << "the archive is not every line before it";
  }
}

// A log of three years, kept 30 days and 400 on 22 December 2026.
TEST(BinkleyYears, ALogOfThreeYearsKeepsItsLastThirtyOrFourHundredDays) {
  const DaysLog log = days_of_lines(day_of(23, 12, 2023), day_of(22, 12, 2026), 3, false);
  struct Case {
    const char* days;
    CalDate first_kept;
  };
  for (const Case& c : {Case{"30", {22, 11, 2026}}, Case{"400", {17, 11, 2025}}}) {
    SCOPED_TRACE(c.days);
    const std::size_t cut = log.start_of(day_of(c.first_kept.day, c.first_kept.month, c.first_kept.year));
    const Trimmed t = trim(log.text, "BK", c.days, "2026-12-22 12:00:00", "2212126.BK");
    ASSERT_EQ(t.result.exit_code, 0) << t.result.describe();
    const std::string kept = log.text.substr(cut);
    EXPECT_EQ(t.log.compare(0, kept.size(), kept), 0) << "the log does not begin on the first day kept";
    EXPECT_TRUE(t.archive == log.text.substr(0, cut));
  }
}

// Lines a few days out of order across the new year, from clocks that ran
// behind and ahead: no turn of the year. On 5 January 2027, keeping 7
// days, the log is cut at the first line of 29 December 2026 or later, and
// the lines of 2 January written among December's stay in 2027.
TEST(BinkleyYears, LinesAFewDaysOutOfOrderAcrossTheNewYearTurnNoYear) {
  const std::vector<std::pair<int, int>> days = {{24, 12}, {27, 12}, {2, 1},   {26, 12}, {28, 12}, {31, 12},
                                                 {29, 12}, {1, 1},   {30, 12}, {3, 1},   {2, 1},   {5, 1}};
  for (const std::string type : {"BK", "TI"}) {
    SCOPED_TRACE(type);
    std::string log;
    std::size_t cut = std::string::npos;
    for (const auto& [day, month] : days) {
      // 2 January among late December: 2027 by the rule.
      const int year = month == 1 ? 2027 : 2026;
      if (cut == std::string::npos && day_of(day, month, year) >= day_of(29, 12, 2026)) cut = log.size();
      log += binkley_line(day_of(day, month, year), type == "TI", "x") + "\r\n";
    }
    const Trimmed t = trim(log, type, "7", "2027-01-05 12:00:00", "0501127." + type);
    ASSERT_EQ(t.result.exit_code, 0) << t.result.describe();
    // The line of 2 January third from the top is the first from the save
    // date on.
    EXPECT_EQ(cut, log.find(binkley_line(day_of(2, 1, 2027), type == "TI", "x")));
    EXPECT_EQ(t.log.compare(0, log.size() - cut, log.substr(cut)), 0) << t.log;
    EXPECT_TRUE(t.archive == log.substr(0, cut)) << t.archive;
  }
}

// A line after today (a mailer's clock ahead of this one's) cannot be this
// year's, so the lines above it are a year older: kept are the lines below
// it from the save date on, and the stop names the last line when none is.
TEST(BinkleyYears, ALineAfterTodayMakesTheLinesAboveItAYearOlder) {
  const std::int64_t today = day_of(22, 12, 2026);
  const DaysLog before = days_of_lines(today - 20, today - 3, 2, false);
  const std::string ahead = binkley_line(today + 2, false, "clock ahead") + "\r\n";
  const DaysLog after = days_of_lines(today - 2, today, 2, false);
  const Trimmed t = trim(before.text + ahead + after.text, "BK", "7", "2026-12-22 12:00:00", "2212126.BK");
  ASSERT_EQ(t.result.exit_code, 0) << t.result.describe();
  EXPECT_EQ(t.log.compare(0, after.text.size(), after.text), 0) << t.log;
  EXPECT_TRUE(t.archive == before.text + ahead);
  const Trimmed stop = trim(before.text + ahead, "BK", "7", "2026-12-22 12:00:00", "2212126.BK");
  EXPECT_EQ(stop.result.exit_code, 0);
  EXPECT_EQ(stop.result.out,
            "You are trying to trim your log from 15 Dec when the last time it\n"
            "was written to was 24 Dec.\n");
  EXPECT_TRUE(stop.log == before.text + ahead);
}

}  // namespace

}  // namespace logweed
