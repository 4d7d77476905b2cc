// The years of BinkleyTerm-family logs: the rule for one line, the plain
// rule's cut in logs of many years, the reading from the last line up, and
// the search in log order from a guess, held against the plain rule.
#include "logformat/binkley_years.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "logformat/binkley_readings.h"
#include "logformat/log_family.h"
#include "logformat/save_date_harness.h"
#include "support/binkley_logs.h"

namespace logweed {

namespace {

using search_harness::Outcome;
using test_support::binkley_line;
using test_support::binkley_years_log;

std::int64_t day_of(int day, int month, int year) { return day_number(day, month, year); }

TEST(BinkleyYears, ALineTakesTheLatestYearWithinAMonthAfterTheLineBelowAndNotAfterTomorrow) {
  const std::int64_t today = day_of(3, 1, 2027);
  struct Case {
    const char* name;
    DayMonth line;
    std::optional<std::int64_t> below;
    std::int64_t want;
  };
  const Case cases[] = {
      {"the last line: today's year", {2, 1}, std::nullopt, day_of(2, 1, 2027)},
      {"the last line: the year before, its day being after today's", {20, 12}, std::nullopt, day_of(20, 12, 2026)},
      {"the last line dated tomorrow, by a mailer in a time zone ahead", {4, 1}, std::nullopt, day_of(4, 1, 2027)},
      {"the last line after tomorrow: the year before", {5, 1}, std::nullopt, day_of(5, 1, 2026)},
      {"the last line on a 29 February: the latest leap year", {29, 2}, std::nullopt, day_of(29, 2, 2024)},
      {"the day before the line below", {1, 1}, day_of(2, 1, 2027), day_of(1, 1, 2027)},
      {"a turn of the year", {31, 12}, day_of(1, 1, 2027), day_of(31, 12, 2026)},
      {"a few days ahead of the line below, across the new year", {2, 1}, day_of(30, 12, 2026), day_of(2, 1, 2027)},
      {"31 days ahead is the same turn of the year", {30, 1}, day_of(30, 12, 2025), day_of(30, 1, 2026)},
      {"32 days ahead is a year before", {31, 1}, day_of(30, 12, 2025), day_of(31, 1, 2025)},
      {"tomorrow, within a month after the line below", {4, 1}, day_of(2, 1, 2027), day_of(4, 1, 2027)},
      {"never after tomorrow", {5, 1}, day_of(2, 1, 2027), day_of(5, 1, 2026)},
      {"a 29 February above a March line of a leap year", {29, 2}, day_of(1, 3, 2024), day_of(29, 2, 2024)},
      {"a 29 February above a line of a common year: the leap year before",
       {29, 2},
       day_of(1, 3, 2023),
       day_of(29, 2, 2020)},
      {"a year reached back past 1900", {15, 6}, day_of(1, 1, 1800), day_of(15, 6, 1799)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(day_by_the_line_below(c.line, c.below, today), c.want);
  }
  EXPECT_EQ(day_month(29, 2), (DayMonth{29, 2}));
  EXPECT_FALSE(day_month(30, 2));
  EXPECT_FALSE(day_month(31, 4));
  EXPECT_FALSE(day_month(1, 13));
}

// Days from first to last, n lines a day, as a binkd log writes them, and
// where each day begins.
struct DaysLog {
  std::string text;
  std::int64_t first = 0;
  std::vector<std::size_t> day_starts;

  [[nodiscard]] std::size_t start_of(std::int64_t day) const {
    return day_starts[static_cast<std::size_t>(day - first)];
  }
};
DaysLog days_of_lines(std::int64_t first, std::int64_t last, int n, bool tick = false) {
  DaysLog log;
  log.first = first;
  for (std::int64_t day = first; day <= last; ++day) {
    log.day_starts.push_back(log.text.size());
    for (int k = 0; k < n; ++k) log.text += binkley_line(day, tick, k == 0 ? "BEGIN, binkd/1.1a" : "session") + "\n";
  }
  return log;
}

// The plain rule's cut, today and keeping these days, and the save date it
// reports.
struct PlainCut {
  std::optional<std::size_t> cut;
  CalDate found;
  int recalculations;
  std::optional<SearchEnd> end;
};
PlainCut plain_cut(const std::string& log, const CalDate& today, int keep) {
  const Outcome out = search_harness::plain_search(kBinkleyFamily, log, today, keep);
  return {out.cut, out.found_save_date, out.recalculations,
          out.ending ? std::optional<SearchEnd>(out.ending->end) : std::nullopt};
}

TEST(BinkleyYears, ALogOfFifteenMonthsNeverTrimmedIsCutAtItsLastFourteenDays) {
  for (const bool tick : {false, true}) {
    SCOPED_TRACE(tick ? "TI" : "BK");
    const DaysLog log = days_of_lines(day_of(1, 10, 2025), day_of(2, 1, 2027), 3, tick);
    const PlainCut c = plain_cut(log.text, CalDate{3, 1, 2027}, 14);
    ASSERT_TRUE(c.cut);
    EXPECT_EQ(*c.cut, log.start_of(day_of(20, 12, 2026)));
    EXPECT_EQ(c.found, (CalDate{20, 12, 2026}));
    EXPECT_EQ(c.recalculations, 0);
  }
}

TEST(BinkleyYears, ALogOfThreeYearsKeepsItsLastDaysAndMoreThanAYear) {
  const CalDate today{22, 12, 2026};
  const DaysLog log = days_of_lines(day_of(23, 12, 2023), day_of(22, 12, 2026), 2);
  struct Case {
    int keep;
    CalDate first_kept;
  };
  for (const Case& k : {Case{30, {22, 11, 2026}}, Case{400, {17, 11, 2025}}, Case{1095, {23, 12, 2023}}}) {
    SCOPED_TRACE(k.keep);
    const PlainCut c = plain_cut(log.text, today, k.keep);
    ASSERT_TRUE(c.cut);
    EXPECT_EQ(*c.cut, log.start_of(day_of(k.first_kept.day, k.first_kept.month, k.first_kept.year)));
    EXPECT_EQ(c.found, k.first_kept);
  }
  // Keeping more days than the log has: the whole log is kept, its first
  // day found after the days it lacks.
  const PlainCut all = plain_cut(log.text, today, 1200);
  ASSERT_TRUE(all.cut);
  EXPECT_EQ(*all.cut, 0u);
  EXPECT_EQ(all.recalculations, 1200 - 1095);
}

// Lines as their day and month, one under the other; the cut as a line's
// index, or -1.
struct OrderCase {
  const char* name;
  std::vector<DayMonth> lines;
  CalDate today;
  int keep;
  int cut;
  CalDate found;
};

TEST(BinkleyYears, TheCutFollowsTheYearsTheLogsOrderGives) {
  const OrderCase cases[] = {
      {"out of order across the new year: no turn of the year",
       {{28, 12}, {30, 12}, {2, 1}, {31, 12}, {1, 1}, {3, 1}, {2, 1}, {4, 1}},
       {5, 1, 2027},
       7,
       1,
       {30, 12, 2026}},
      {"a line of a clock running behind by days, behind the new year",
       {{20, 12}, {29, 12}, {3, 1}, {27, 12}, {4, 1}},
       {5, 1, 2027},
       7,
       1,
       {29, 12, 2026}},
      {"a clock ahead's line two days after today turns no year",
       {{10, 12}, {18, 12}, {24, 12}, {19, 12}, {21, 12}},
       {22, 12, 2026},
       7,
       1,
       {18, 12, 2026}},
      {"nor do a clock ahead's lines in a row",
       {{10, 12}, {18, 12}, {26, 12}, {24, 12}, {25, 12}, {19, 12}, {21, 12}},
       {22, 12, 2026},
       7,
       1,
       {18, 12, 2026}},
      {"the last hour's lines dated tomorrow, by a mailer in a time zone ahead",
       {{10, 12}, {15, 12}, {22, 12}, {23, 12}, {23, 12}},
       {22, 12, 2026},
       7,
       1,
       {15, 12, 2026}},
      {"dated tomorrow across the new year",
       {{27, 12}, {28, 12}, {31, 12}, {1, 1}},
       {31, 12, 2026},
       3,
       1,
       {28, 12, 2026}},
      {"a clock ahead's line across the new year, today the last day of the year",
       {{20, 12}, {25, 12}, {2, 1}, {30, 12}},
       {31, 12, 2026},
       7,
       1,
       {25, 12, 2026}},
      {"a clock ahead's line across the new year, today the first day",
       {{20, 12}, {26, 12}, {3, 1}, {31, 12}, {1, 1}},
       {1, 1, 2027},
       7,
       1,
       {26, 12, 2026}},
      {"a line more than a month ahead of the line below turns the year",
       {{10, 12}, {18, 12}, {24, 12}, {10, 11}, {21, 12}},
       {22, 12, 2026},
       60,
       3,
       {10, 11, 2026}},
      {"a last line after tomorrow is of the year before, and so are the lines above it",
       {{14, 12}, {20, 12}, {24, 12}},
       {22, 12, 2026},
       7,
       -1,
       {}},
      {"a silence of more than a year reads as less",
       {{10, 11}, {15, 12}, {20, 12}},
       {22, 12, 2026},
       60,
       0,
       {10, 11, 2026}},
      {"a stray line of June among December's makes every line above it a year older",
       {{10, 12}, {16, 12}, {1, 6}, {17, 12}, {20, 12}},
       {22, 12, 2026},
       7,
       3,
       {17, 12, 2026}},
      {"nothing from the save date on", {{1, 12}, {10, 12}}, {22, 12, 2026}, 7, -1, {}},
      {"a 29 February of the last leap year", {{28, 2}, {29, 2}, {1, 3}}, {2, 3, 2028}, 2, 1, {29, 2, 2028}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log;
    std::vector<std::size_t> starts;
    for (const DayMonth& d : c.lines) {
      starts.push_back(log.size());
      log += binkley_line(day_of(d.day, d.month, 2000), false, "x") + "\n";
    }
    const PlainCut got = plain_cut(log, c.today, c.keep);
    if (c.cut < 0) {
      EXPECT_FALSE(got.cut);
      EXPECT_EQ(got.end, SearchEnd::Older);
      continue;
    }
    ASSERT_TRUE(got.cut);
    EXPECT_EQ(*got.cut, starts[static_cast<std::size_t>(c.cut)]);
    EXPECT_EQ(got.found, c.found);
  }
  // A line dated tomorrow is the newest, but it starts no kept part, as no
  // line after today does: a log of none since the save date but
  // tomorrow's has not been written since.
  const std::string log = binkley_line(day_of(1, 12, 2026), false, "x") + "\n" +
                          binkley_line(day_of(23, 12, 2026), false, "tomorrow") + "\n";
  const PlainCut tomorrow = plain_cut(log, CalDate{22, 12, 2026}, 7);
  EXPECT_FALSE(tomorrow.cut);
  EXPECT_EQ(tomorrow.end, SearchEnd::NotWritten);
}

// Lines one under the other, each with the day the rule gives it: the
// reading from the last line up gives every line that day, and so does the
// reading in log order from the first day the guess would give, where it
// holds; where it does not (the rule reads a line otherwise than its line
// above puts it), the check fails. Today is 22 December 2026 unless a case
// says otherwise.
TEST(BinkleyYears, AClockAheadsLineIsReadAYearBackAndTurnsNoYear) {
  struct Line {
    DayMonth date;
    int year;
  };
  struct Case {
    const char* name;
    std::vector<Line> lines;
    CalDate today;
    bool in_order_holds;
  };
  const CalDate dec22{22, 12, 2026};
  const Case cases[] = {
      {"one, two days ahead", {{{18, 12}, 2026}, {{24, 12}, 2025}, {{19, 12}, 2026}, {{21, 12}, 2026}}, dec22, true},
      {"several in a row, the last line dated tomorrow",
       {{{20, 12}, 2026}, {{27, 12}, 2025}, {{24, 12}, 2025}, {{21, 12}, 2026}, {{23, 12}, 2026}},
       dec22,
       true},
      {"the first line of the log", {{{25, 12}, 2025}, {{20, 12}, 2026}, {{22, 12}, 2026}}, dec22, true},
      {"across the new year",
       {{{29, 12}, 2026}, {{2, 1}, 2026}, {{30, 12}, 2026}, {{1, 1}, 2027}},
       {31, 12, 2026},
       true},
      {"a line more than a month ahead of the line below is a turn of the year",
       {{{10, 11}, 2025}, {{24, 12}, 2025}, {{1, 11}, 2026}, {{20, 12}, 2026}},
       dec22,
       true},
      {"the last line after tomorrow: the year before, and the lines above it follow",
       {{{20, 12}, 2025}, {{21, 12}, 2025}, {{24, 12}, 2025}},
       dec22,
       true},
      {"lines above a silence of eleven months, whose days the 31 days after its end would put after tomorrow",
       {{{1, 1}, 2026}, {{24, 12}, 2025}, {{22, 12}, 2026}},
       dec22,
       true},
      {"one that the lines below make a clock ahead's and the line above a turn of the year",
       {{{1, 2}, 2026}, {{5, 1}, 2026}, {{10, 12}, 2026}, {{22, 12}, 2026}},
       dec22,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t today = day_serial(c.today);
    std::vector<std::int64_t> want;
    for (const Line& l : c.lines) want.push_back(day_of(l.date.day, l.date.month, l.year));
    YearsUp up(today);
    for (std::size_t k = c.lines.size(); k-- > 0;) EXPECT_EQ(up.next(c.lines[k].date), want[k]) << "line " << k;
    // The guess reads its places so, and bounds the first line by the
    // line the first place's reading would leave for a line above it.
    ASSERT_TRUE(up.below());
    ForwardYears order(*up.below() + kDaysAheadOfTheLineBelow, today);
    std::vector<std::int64_t> got;
    for (const Line& l : c.lines) got.push_back(order.next(l.date).value_or(-1));
    EXPECT_EQ(order.holds(), c.in_order_holds);
    if (c.in_order_holds) {
      EXPECT_EQ(got, want);
    }
  }
  // From a first day a year too late, a clock ahead's line seems to stand
  // among the lines above it; the line below it, more than a month before,
  // shows it was a turn of the year.
  const std::int64_t today = day_serial(dec22);
  ForwardYears late(day_of(20, 11, 2026) + kDaysAheadOfTheLineBelow, today);
  EXPECT_EQ(late.next({20, 11}), day_of(20, 11, 2026));
  EXPECT_EQ(late.next({24, 12}), day_of(24, 12, 2025));
  EXPECT_FALSE(late.next({21, 11}));
  EXPECT_TRUE(late.failed());
}

TEST(BinkleyYears, ALineOfADayAloneHasTheMonthOfTheLineAboveThatNamesOne) {
  // "+ 21" stands under a line of 20 December: it is 21 December, the
  // save date when one day is kept on the 22nd.
  const std::string log = "+ 10 Dec 10:00:00 BINK a\n+ 20 Dec 10:00:00 BINK b\n+ 21\n+ 22 Dec 10:00:00 BINK c\n";
  const PlainCut c = plain_cut(log, CalDate{22, 12, 2026}, 1);
  ASSERT_TRUE(c.cut);
  EXPECT_EQ(*c.cut, log.find("+ 21\n"));
}

// The reading from the last line up agrees with the plain rule, whatever
// its block size, and so does the search in log order from any first day,
// on logs of many years with every oddity of binkley_years_log.
TEST(BinkleyYears, EveryReadingOfALogOfYearsCutsWhereThePlainRuleCuts) {
  std::mt19937 rng(20270103);
  const int keeps[] = {0, 1, 7, 14, 30, 100, 200, 364, 365, 400, 800};
  int fell_back = 0, held = 0;
  for (int round = 0; round < 600; ++round) {
    std::string bytes(static_cast<std::size_t>(2 + rng() % 900), '\0');
    for (char& b : bytes) b = static_cast<char>(rng());
    // Mostly ordinary lines: logs of years, in order but for a few.
    for (std::size_t k = 1; k < bytes.size(); k += 2)
      if (rng() % 4 != 0) bytes[k] = static_cast<char>(rng() % 9 * 16);
    const CalDate today = shift_date(CalDate{3, 1, 2027}, static_cast<int>(rng() % 400));
    const bool tick = round % 2 == 1;
    const std::string log = binkley_years_log(bytes, today, tick, rng() % 3 == 0 ? "\r\n" : "\n");
    const int keep = keeps[rng() % std::size(keeps)];
    SCOPED_TRACE("keep " + std::to_string(keep) + ", log:\n" + log);
    const Outcome want = search_harness::plain_search(kBinkleyFamily, log, today, keep);

    const std::int64_t today_day = day_serial(today);
    const ReadAt read = [&log](std::uint64_t at, char* buf, std::size_t n) {
      const std::string_view part = std::string_view(log).substr(std::min<std::size_t>(at, log.size()), n);
      std::memcpy(buf, part.data(), part.size());
      return part.size();
    };
    const YearsReading exact =
        read_years_from_the_end(kBinkleyFamily.scan, read, log.size(), day_serial(shift_date(today, keep)), today_day,
                                1 + rng() % 300, std::numeric_limits<std::size_t>::max());
    ASSERT_EQ(exact.cut, want.cut);
    if (want.cut) {
      EXPECT_EQ(cal_date_of(exact.cut_day), want.found_save_date);
    }
    EXPECT_EQ(exact.any_dated, want.any_dated);
    if (!want.cut) {
      EXPECT_EQ(exact.last, want.last_date);
    }

    std::uniform_int_distribution<std::size_t> reach(1, rng() % 4 == 0 ? log.size() + 1 : 400);
    const Outcome guessed = search_harness::fast_search(kBinkleyFamily, log, today, keep, [&] { return reach(rng); });
    ASSERT_EQ(search_harness::disagreement(guessed, want), "");
    const std::int64_t wrong = today_day + 400 - static_cast<std::int64_t>(rng() % 2400);
    const Outcome from_wrong = search_harness::fast_search_by_order(
        kBinkleyFamily, log, today, keep, [&] { return reach(rng); }, wrong);
    ASSERT_EQ(search_harness::disagreement(from_wrong, want), "")
        << "first bound " << wrong << ": found " << from_wrong.found_save_date.day << "."
        << from_wrong.found_save_date.month << "." << from_wrong.found_save_date.year << " at "
        << from_wrong.cut.value_or(99999) << ", want " << want.found_save_date.day << "." << want.found_save_date.month
        << "." << want.found_save_date.year << " at " << want.cut.value_or(99999);
    ++(from_wrong.shown_in_part ? fell_back : held);
  }
  EXPECT_GT(fell_back, 10);
  EXPECT_GT(held, 100);
}

// A log written in order, over any number of years, is read in log order
// from the guess without a second reading: the guess is its first line's
// day, and the check holds to its end.
TEST(BinkleyYears, TheGuessReadsALogInOrderOfAnyYearsRight) {
  for (const int years : {0, 1, 2, 5, 12}) {
    for (const int per_day : {1, 40}) {
      SCOPED_TRACE(std::to_string(years) + " years, " + std::to_string(per_day) + " lines a day");
      const std::int64_t today = day_of(22, 12, 2026);
      const std::int64_t first = today - std::int64_t{365} * years - 100;
      const std::string log = days_of_lines(first, today, per_day).text;
      const ReadAt read = [&log](std::uint64_t at, char* buf, std::size_t n) {
        const std::string_view part = std::string_view(log).substr(std::min<std::size_t>(at, log.size()), n);
        std::memcpy(buf, part.data(), part.size());
        return part.size();
      };
      const std::int64_t bound = guess_first_bound(kBinkleyFamily.scan, read, log.size(), today);
      ForwardYears order(bound, today);
      const YearMonthDay f = date_of_day_number(first);
      EXPECT_EQ(order.next(DayMonth{f.day, f.month}), first);
      for (std::int64_t day = first + 1; day <= today; ++day) {
        const YearMonthDay d = date_of_day_number(day);
        ASSERT_EQ(order.next(DayMonth{d.day, d.month}), day);
      }
      EXPECT_TRUE(order.holds());
    }
  }
}

}  // namespace

}  // namespace logweed
