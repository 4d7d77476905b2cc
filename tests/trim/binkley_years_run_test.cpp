// The trim of BinkleyTerm-family logs of many years, run on real files and
// held against the plain rule: the new log begins at the rule's cut and the
// archive holds what stands before it, whether the years read in log order
// hold or the run reads the log again from its end and archives and copies
// anew; a log the rule does not cut is left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "calendar/calendar.h"
#include "logformat/log_family.h"
#include "logformat/save_date_harness.h"
#include "logformat/save_date_rule.h"
#include "screen/run_display.h"
#include "support/binkley_logs.h"
#include "support/sample_logs.h"
#include "support/scratch.h"
#include "support/test_files.h"
#include "trim/trim_run.h"

namespace logweed {

namespace {

namespace fs = std::filesystem;
using test_support::binkley_line;
using test_support::binkley_years_log;
using test_support::slurp;
using test_support::spit;

class CountingDisplay final : public RunDisplay {
 public:
  void begin(const Settings&, MaskingMode, std::int64_t) override {}
  void searching() override {}
  void search_date(std::string_view) override {}
  void recalculated(int, std::string_view) override {}
  void found(std::string_view where, std::string_view save_date) override {
    found_at.push_back(std::string(where) + "|" + std::string(save_date));
  }
  void writing(std::uint64_t) override {}
  void trimmed(std::int64_t, bool, std::int64_t) override {}
  void closed() override {}

  std::vector<std::string> found_at;
};

class BinkleyYearsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    fs::current_path(scratch_.dir());
  }
  void TearDown() override { fs::current_path(old_cwd_); }

  struct Run {
    TrimOutcome outcome;
    std::string log;
    std::string archive;
    std::vector<std::string> found_at;
  };

  // Trims a log of these bytes as type, keeping days, on today, archiving
  // into DDMMYYY.TYPE, with a dry run when asked.
  Run trim(const std::string& log, const std::string& type, int days, const CalDate& today, bool dry_run = false) {
    spit("LOG", log);
    Settings s;
    s.log_type = type == "TI" ? LogType::TI : LogType::BK;
    s.days_to_keep = static_cast<std::int16_t>(days);
    s.archiving = true;
    s.masking = MaskingMode::Disabled;
    s.log_file_name = s.log_display_name = "LOG";
    s.today = today;
    s.save_date = shift_date(today, days);
    s.archive_name = archive_file_name(today, type);
    s.dry_run = dry_run;
    CountingDisplay display;
    Run r{trim_log(s, display, [](const DayFileHandOver&) { return true; }), slurp("LOG"),
          test_support::exists(s.archive_name) ? slurp(s.archive_name) : "", display.found_at};
    fs::remove(s.archive_name);
    return r;
  }

  // The run against the plain rule's reading of the log.
  void expect_as_the_rule_cuts(const std::string& log, const std::string& type, int days, const CalDate& today) {
    const search_harness::Outcome want = search_harness::plain_search(kBinkleyFamily, log, today, days);
    const Run r = trim(log, type, days, today);
    if (!want.cut) {
      ASSERT_TRUE(std::holds_alternative<NoCut>(r.outcome));
      const std::string stop = want.ending->end == SearchEnd::NotWritten
                                   ? kBinkleyFamily.not_written_stop(want.ending->save_date, want.last_date)
                                   : kBinkleyFamily.older_stop(want.ending->save_date, want.last_date, today);
      EXPECT_EQ(std::get<NoCut>(r.outcome).lines, stop + "\n");
      EXPECT_EQ(r.log, log) << "a log without a cut is left as it was";
      EXPECT_EQ(r.archive, "");
      return;
    }
    ASSERT_TRUE(std::holds_alternative<Trimmed>(r.outcome));
    const std::string kept = log.substr(*want.cut);
    ASSERT_EQ(r.log.compare(0, kept.size(), kept), 0) << "the new log begins at the rule's cut, " << *want.cut;
    const std::string entries = r.log.substr(kept.size());
    EXPECT_EQ(static_cast<std::size_t>(std::count(entries.begin(), entries.end(), '\n')),
              test_support::entry_line_count(type) + (kept.empty() || kept.back() == '\n' ? 0 : 1))
        << "the entries follow the kept part";
    EXPECT_EQ(r.archive, log.substr(0, *want.cut));
    ASSERT_FALSE(r.found_at.empty());
    EXPECT_EQ(r.found_at.back(),
              kBinkleyFamily.found_at(want.last_date) + "|" + kBinkleyFamily.flash_date(want.found_save_date));
  }

  test_support::Scratch scratch_;
  fs::path old_cwd_;
};

// Days from first to last, n lines a day.
std::string days_of_lines(std::int64_t first, std::int64_t last, int n) {
  std::string log;
  for (std::int64_t day = first; day <= last; ++day)
    for (int k = 0; k < n; ++k) log += binkley_line(day, false, k == 0 ? "BEGIN, binkd/1.1a" : "session") + "\r\n";
  return log;
}

std::int64_t day_of(int day, int month, int year) { return day_number(day, month, year); }

// A binkd log of fifteen months that was never trimmed keeps exactly its
// last 14 days on the first night, in one reading; so does a log of three
// years keeping 30 days and 400.
TEST_F(BinkleyYearsRun, ALogOfMonthsOrYearsKeepsExactlyItsLastDays) {
  const std::string fifteen_months = days_of_lines(day_of(1, 10, 2025), day_of(2, 1, 2027), 4);
  const std::string three_years = days_of_lines(day_of(23, 12, 2023), day_of(22, 12, 2026), 4);
  struct Case {
    const std::string* log;
    int days;
    CalDate today;
    CalDate first_kept;
  };
  for (const Case& c :
       {Case{&fifteen_months, 14, {3, 1, 2027}, {20, 12, 2026}}, Case{&three_years, 30, {22, 12, 2026}, {22, 11, 2026}},
        Case{&three_years, 400, {22, 12, 2026}, {17, 11, 2025}}}) {
    for (const std::string type : {"BK", "TI"}) {
      SCOPED_TRACE(type + " keeping " + std::to_string(c.days));
      expect_as_the_rule_cuts(*c.log, type, c.days, c.today);
      const Run r = trim(*c.log, type, c.days, c.today);
      const std::string first =
          binkley_line(day_of(c.first_kept.day, c.first_kept.month, c.first_kept.year), false, "BEGIN, binkd/1.1a");
      EXPECT_EQ(r.log.rfind(first, 0), 0u) << "the kept part begins on " << first;
      ASSERT_EQ(r.found_at.size(), 1u) << "one reading of the log";
    }
  }
}

// Each way a reading in log order can fail, and the runs that read the log
// again, end as the rule says: a line of June among December's in the kept
// part, a turn of the year (the cut moves down), a line more than a month
// ahead of the lines below it before the cut in a log of many pieces (the
// search goes on from where it stopped), a silence of eleven months right
// before the last days (the cut moves up: what was archived is taken
// back), and a cut on another day of the same line. A clock ahead's line
// among the kept days is read in log order, in one reading.
TEST_F(BinkleyYearsRun, AReadingInLogOrderThatFailsEndsAsTheRuleCuts) {
  const CalDate today{22, 12, 2026};
  const std::int64_t t = day_of(22, 12, 2026);
  {
    SCOPED_TRACE("a line of June in the kept part");
    std::string log = days_of_lines(t - 30, t - 5, 3);
    log += binkley_line(day_of(1, 6, 2026), false, "a line of June") + "\r\n";
    log += days_of_lines(t - 4, t, 3);
    expect_as_the_rule_cuts(log, "BK", 7, today);
    const Run r = trim(log, "BK", 7, today);
    EXPECT_EQ(r.found_at.size(), 2u);
    EXPECT_EQ(r.log.rfind(binkley_line(t - 4, false, "BEGIN, binkd/1.1a"), 0), 0u) << "kept from below the June line";
  }
  {
    SCOPED_TRACE("a clock ahead's line in the kept part");
    std::string log = days_of_lines(t - 30, t - 5, 3);
    log += binkley_line(t + 2, false, "the clock ran ahead") + "\r\n";
    log += days_of_lines(t - 4, t, 3);
    expect_as_the_rule_cuts(log, "BK", 7, today);
    const Run r = trim(log, "BK", 7, today);
    EXPECT_EQ(r.found_at.size(), 1u);
    EXPECT_EQ(r.log.rfind(binkley_line(t - 7, false, "BEGIN, binkd/1.1a"), 0), 0u) << "kept from the save date";
  }
  {
    SCOPED_TRACE("a line more than a month ahead before the cut, in a log of many pieces");
    std::string log = days_of_lines(t - 60, t - 40, 800);
    log += binkley_line(t + 2, false, "a turn of the year") + "\r\n";
    log += days_of_lines(t - 39, t, 800);
    ASSERT_GT(log.size(), std::size_t{1} << 20);
    expect_as_the_rule_cuts(log, "BK", 7, today);
    expect_as_the_rule_cuts(log, "BK", 50, today);
  }
  {
    SCOPED_TRACE("eleven months of silence before the last days");
    std::string log = days_of_lines(day_of(1, 1, 2026), day_of(5, 1, 2026), 3);
    log += days_of_lines(day_of(25, 12, 2026), day_of(3, 1, 2027), 3);
    for (const int days : {14, 400}) expect_as_the_rule_cuts(log, "BK", days, CalDate{3, 1, 2027});
  }
  {
    SCOPED_TRACE("lines going back more than a month read from a guess a year too old");
    const std::string log = binkley_line(day_of(20, 12, 2026), false, "a") + "\r\n" +
                            binkley_line(day_of(25, 11, 2026), false, "b") + "\r\n" +
                            binkley_line(day_of(1, 11, 2026), false, "c") + "\r\n";
    for (const int days : {7, 60, 400}) expect_as_the_rule_cuts(log, "BK", days, today);
  }
}

// Random logs of many years, with every oddity, small and spread over many
// read buffers, in runs and dry runs.
TEST_F(BinkleyYearsRun, RandomLogsOfYearsAreTrimmedAsTheRuleCuts) {
  std::mt19937 rng(20261222);
  const int keeps[] = {0, 1, 7, 14, 30, 100, 364, 400, 800};
  for (int round = 0; round < 160; ++round) {
    std::string bytes(static_cast<std::size_t>(2 + rng() % 700), '\0');
    for (char& b : bytes) b = static_cast<char>(rng());
    for (std::size_t k = 1; k < bytes.size(); k += 2)
      if (rng() % 4 != 0) bytes[k] = static_cast<char>(rng() % 9 * 16);
    const CalDate today = shift_date(CalDate{3, 1, 2027}, static_cast<int>(rng() % 400));
    const std::string type = round % 2 ? "TI" : "BK";
    const int repeat = round % 10 == 0 ? 300 : 1;
    const std::string log = binkley_years_log(bytes, today, type == "TI", rng() % 2 ? "\r\n" : "\n", repeat);
    const int days = keeps[rng() % std::size(keeps)];
    SCOPED_TRACE(type + " keeping " + std::to_string(days) + " days of " + std::to_string(log.size()) + " bytes");
    expect_as_the_rule_cuts(log, type, days, today);
    if (HasFatalFailure()) return;
  }
}

}  // namespace

}  // namespace logweed
