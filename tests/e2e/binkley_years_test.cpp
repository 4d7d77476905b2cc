// BinkleyTerm-family logs of more than a year, end to end: the years of
// their lines follow the log's order, so a log that was never trimmed keeps
// exactly its last days on the first night, lines a few days out of order
// across the new year turn no year, and neither do a clock ahead's lines
// nor those of a mailer in a time zone ahead.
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

// A log of lines one under the other, each a day number and a text, and
// where each begins.
struct LinesLog {
  std::string text;
  std::vector<std::size_t> starts;
};
LinesLog log_of(const std::vector<std::pair<std::int64_t, std::string>>& lines, bool tick) {
  LinesLog log;
  for (const auto& [day, text] : lines) {
    log.starts.push_back(log.text.size());
    log.text += binkley_line(day, tick, text) + "\r\n";
  }
  return log;
}

// Days first to last, two lines a day, with one line of a clock ahead
// (dated `ahead`) after the lines of day `after`.
std::vector<std::pair<std::int64_t, std::string>> days_with_a_clock_ahead(std::int64_t first, std::int64_t last,
                                                                          std::int64_t after, std::int64_t ahead) {
  std::vector<std::pair<std::int64_t, std::string>> lines;
  for (std::int64_t day = first; day <= last; ++day) {
    lines.emplace_back(day, "BEGIN, binkd/1.1a");
    lines.emplace_back(day, "session with 2:5020/1");
    if (day == after) lines.emplace_back(ahead, "clock ahead");
  }
  return lines;
}

// A line of a mailer whose clock runs ahead of this one's, dated after
// tomorrow, is read a year back but turns no year: the lines above it keep
// their year, so the lines from the save date on are kept, the stray line
// among them where it stands, and the lines before the save date archived.
// In the middle of December, and across the new year on its last day and
// its first.
TEST(BinkleyYears, AClockAheadsLineAmongTheKeptDaysTurnsNoYear) {
  struct Case {
    const char* name;
    const char* when;
    const char* archive;
    std::int64_t first, last, after, ahead;
    std::int64_t first_kept;
  };
  const std::int64_t dec22 = day_of(22, 12, 2026);
  const std::int64_t dec31 = day_of(31, 12, 2026);
  const std::int64_t jan1 = day_of(1, 1, 2027);
  const Case cases[] = {
      {"two days ahead, in the middle", "2026-12-22 12:00:00", "2212126", dec22 - 20, dec22, dec22 - 3, dec22 + 2,
       dec22 - 7},
      {"2 January on 31 December", "2026-12-31 12:00:00", "3112126", dec31 - 20, dec31, dec31 - 3, jan1 + 1, dec31 - 7},
      {"3 January on 1 January", "2027-01-01 12:00:00", "0101127", jan1 - 20, jan1, jan1 - 3, jan1 + 2, jan1 - 7},
  };
  for (const Case& c : cases) {
    for (const std::string type : {"BK", "TI"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + type);
      const auto lines = days_with_a_clock_ahead(c.first, c.last, c.after, c.ahead);
      const LinesLog log = log_of(lines, type == "TI");
      std::size_t cut = 0;
      while (lines[cut].first != c.first_kept) ++cut;
      const Trimmed t = trim(log.text, type, "7", c.when, std::string(c.archive) + "." + type);
      ASSERT_EQ(t.result.exit_code, 0) << t.result.describe();
      EXPECT_EQ(t.result.out, "");
      const std::string kept = log.text.substr(log.starts[cut]);
      EXPECT_EQ(t.log.compare(0, kept.size(), kept), 0) << t.log;
      EXPECT_NE(kept.find(binkley_line(c.ahead, type == "TI", "clock ahead")), std::string::npos);
      EXPECT_TRUE(t.archive == log.text.substr(0, log.starts[cut])) << t.archive;
    }
  }
}

// A mailer in a time zone ahead of this one dates its last hour's lines
// tomorrow: they are the newest, and everything from the save date on is
// kept, on the night before New Year's Day too; no stop.
TEST(BinkleyYears, TheLastHoursLinesDatedTomorrowAreTheNewest) {
  struct Case {
    const char* when;
    const char* archive;
    std::int64_t today;
    const char* save_date;
  };
  const Case cases[] = {
      {"2026-12-22 23:30:00", "2212126", day_of(22, 12, 2026), "15 Dec 2026"},
      {"2026-12-31 23:30:00", "3112126", day_of(31, 12, 2026), "24 Dec 2026"},
  };
  for (const Case& c : cases) {
    for (const std::string type : {"BK", "TI"}) {
      SCOPED_TRACE(std::string(c.when) + ", " + type);
      std::vector<std::pair<std::int64_t, std::string>> lines;
      for (std::int64_t day = c.today - 20; day <= c.today; ++day) {
        lines.emplace_back(day, "BEGIN, binkd/1.1a");
        lines.emplace_back(day, "session with 2:5020/1");
      }
      for (int k = 0; k < 3; ++k) lines.emplace_back(c.today + 1, "after the mailer's midnight");
      const LinesLog log = log_of(lines, type == "TI");
      std::size_t first_kept = 0;
      while (lines[first_kept].first != c.today - 7) ++first_kept;
      const std::size_t cut = log.starts[first_kept];
      const std::string archive = std::string(c.archive) + "." + type;
      const Trimmed dry = trim(log.text, type, "7", c.when, archive, true);
      ASSERT_EQ(dry.result.exit_code, 0) << dry.result.describe();
      EXPECT_NE(dry.result.out.find(std::string("Save date: ") + c.save_date + ", found at byte " +
                                    std::to_string(cut) + " after 0 recalculations.\n"),
                std::string::npos)
          << dry.result.out;
      const Trimmed t = trim(log.text, type, "7", c.when, archive);
      ASSERT_EQ(t.result.exit_code, 0) << t.result.describe();
      EXPECT_EQ(t.result.out, "");
      const std::string kept = log.text.substr(cut);
      EXPECT_EQ(t.log.compare(0, kept.size(), kept), 0) << t.log;
      EXPECT_TRUE(t.archive == log.text.substr(0, cut)) << t.archive;
    }
  }
}

// A log whose last line is dated after tomorrow reads as last written a
// year ago, whether it was or a clock ahead wrote its last line: the lines
// above it follow it, and the run stops with the log as it was, as it did.
TEST(BinkleyYears, ALogWhoseLastLineIsAfterTomorrowStopsAsAYearOld) {
  const std::int64_t dec22 = day_of(22, 12, 2026);
  struct Case {
    const char* name;
    std::vector<std::pair<std::int64_t, std::string>> lines;
  };
  std::vector<std::pair<std::int64_t, std::string>> year_old;
  for (std::int64_t day = day_of(1, 12, 2025); day <= day_of(24, 12, 2025); ++day)
    year_old.emplace_back(day, "BEGIN, binkd/1.1a");
  std::vector<std::pair<std::int64_t, std::string>> ahead_last;
  for (std::int64_t day = dec22 - 20; day <= dec22 - 3; ++day) ahead_last.emplace_back(day, "BEGIN, binkd/1.1a");
  ahead_last.emplace_back(dec22 + 2, "clock ahead");
  for (const Case& c : {Case{"written a year ago", year_old}, Case{"a clock ahead's last line", ahead_last}}) {
    SCOPED_TRACE(c.name);
    const LinesLog log = log_of(c.lines, false);
    const Trimmed stop = trim(log.text, "BK", "7", "2026-12-22 12:00:00", "2212126.BK");
    EXPECT_EQ(stop.result.exit_code, 0) << stop.result.describe();
    EXPECT_EQ(stop.result.out,
              "You are trying to trim your log from 15 Dec when the last time it\n"
              "was written to was 24 Dec.\n");
    EXPECT_TRUE(stop.log == log.text);
    EXPECT_EQ(stop.archive, "");
  }
}

}  // namespace

}  // namespace logweed
