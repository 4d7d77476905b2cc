/*
 * Checks the calendar functions against independent sources: std::chrono, an older floating-point
 * rule and fixed tables. The sweeps walk day by day through a span, turn each chrono day into a
 * CalDate with to_cal, and count mismatches in a FailureBudget. The table tests then pin the edges
 * by hand: month ends, century years, dates that do not exist, month names, short years and
 * archive file names. Throughout, a positive n given to shift_date goes back in time and a
 * negative one forward.
 */
#include "calendar/calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

namespace logweed {

// Stands in CalDate's own namespace, outside the unnamed one, because GoogleTest finds it through
// the argument's type.
void PrintTo(const CalDate& d, std::ostream* out) { *out << d.day << '/' << d.month << '/' << d.year; }

namespace {

namespace chr = std::chrono;

// The JDN of the Unix epoch, 1 January 1970.
constexpr std::int32_t kJdnOfEpoch = 2440588;

// chrono's day and month convert only to unsigned, hence the two casts in a row before the 16-bit
// fields.
CalDate to_cal(chr::sys_days day) {
  const chr::year_month_day ymd{day};
  return CalDate{static_cast<std::int16_t>(static_cast<unsigned>(ymd.day())),
                 static_cast<std::int16_t>(static_cast<unsigned>(ymd.month())),
                 static_cast<std::int16_t>(static_cast<int>(ymd.year()))};
}

std::string text(const CalDate& d) { return ::testing::PrintToString(d); }

// Where the day numbers must be those of the floating-point rule that the
// program used before (every fourth year a leap year).
const chr::sys_days kFirst = chr::sys_days{chr::year{1900} / chr::March / 1};
// One day later the two part: for 1 March 2100 the rule gives 767025 + 122 + 1 + 1720982 =
// 2488130, one more than the Gregorian 2488129, because it counts a 29 February 2100.
const chr::sys_days kLast = chr::sys_days{chr::year{2100} / chr::February / 28};
// A wider span for the Gregorian calendar itself: four centuries each side.
const chr::sys_days kWideFirst = chr::sys_days{chr::year{1500} / chr::January / 1};
const chr::sys_days kWideLast = chr::sys_days{chr::year{2500} / chr::December / 31};

// The rule of 365.25 and 30.6001 days, each product cut toward zero.
std::int32_t floating_point_rule(int day, int month, int year) {
  // January and February count as late months of the year before, so that a leap day falls at the
  // end of the counted year. For 1 January 2000, y is 1999 and m is 14, giving 730134 + 428 + 1 +
  // 1720982 = 2451545.
  int y = year;
  int m = month + 1;
  if (month <= 2) {
    y = year - 1;
    m = month + 13;
  }
  return static_cast<std::int32_t>(365.25 * y) + static_cast<std::int32_t>(30.6001 * m) + day + 1720982;
}

// sys_days counts from 0 at the epoch, so 1 January 2000 is 10957 + 2440588 = 2451545.
std::int32_t jdn(chr::sys_days day) { return static_cast<std::int32_t>(day.time_since_epoch().count() + kJdnOfEpoch); }

// A sweep over some seventy thousand days would drown a real fault in
// messages; the first few say enough.
class FailureBudget {
 public:
  // Counts every failure but answers true only for the first ten, so the total stays right after
  // the messages stop.
  bool spend() { return ++failures_ <= 10; }
  [[nodiscard]] int failures() const { return failures_; }

 private:
  int failures_ = 0;
};

TEST(DaySerialSweep, GivesTheFloatingPointRulesNumbersFromMarch1900ToFebruary2100) {
  FailureBudget budget;
  for (chr::sys_days day = kFirst; day <= kLast; day += chr::days{1}) {
    const CalDate d = to_cal(day);
    const std::int32_t serial = day_serial(d);
    const std::int32_t old = floating_point_rule(d.day, d.month, d.year);
    // The comparison must stand before spend(), which counts on each call; the other way round,
    // every good day would be counted as a failure.
    if (serial != old && budget.spend()) {
      ADD_FAILURE() << text(d) << ": day_serial " << serial << ", the floating-point rule " << old;
    }
  }
  EXPECT_EQ(budget.failures(), 0);
}

TEST(DaySerialSweep, IsTheGregorianJulianDayNumberAndRisesByOneEveryDay) {
  FailureBudget budget;
  // Starts one below the first day's number, so that the rise by one holds on the first turn as
  // well.
  std::int32_t previous = jdn(kWideFirst) - 1;
  for (chr::sys_days day = kWideFirst; day <= kWideLast; day += chr::days{1}) {
    const CalDate d = to_cal(day);
    const std::int32_t serial = day_serial(d);
    if ((serial != jdn(day) || serial - previous != 1) && budget.spend()) {
      ADD_FAILURE() << text(d) << ": day_serial " << serial << ", JDN " << jdn(day) << ", day before " << previous;
    }
    previous = serial;
  }
  EXPECT_EQ(budget.failures(), 0);
}

TEST(ShiftDateSweep, AgreesWithGregorianArithmetic) {
  // Zero, single days both ways, and steps over months, leap days, years,
  // centuries and the whole 16-bit range of the days to keep.
  const int steps[] = {0,   1,    -1,   2,     -2,    14,     15,    31,     -31,   59,    -60,
                       365, -366, 1461, -1461, 10000, -10000, 36524, -36525, 32767, -32768};
  FailureBudget budget;
  for (chr::sys_days day = kWideFirst; day <= kWideLast; day += chr::days{1}) {
    const CalDate source = to_cal(day);
    for (const int n : steps) {
      // The expected day is found by subtraction, as a positive n means days back.
      const chr::sys_days expected_day = day - chr::days{n};
      // Steps that leave the span are passed over, so a large step is tried only from days far
      // enough inside it.
      if (expected_day < kWideFirst || expected_day > kWideLast) continue;
      const CalDate expected = to_cal(expected_day);
      const CalDate got = shift_date(source, n);
      if (!(got == expected) && budget.spend()) {
        ADD_FAILURE() << "shift_date(" << text(source) << ", " << n << ") gave " << text(got) << ", expected "
                      << text(expected);
      }
    }
  }
  EXPECT_EQ(budget.failures(), 0);
}

TEST(ShiftDate, RoundTripsAcrossCenturies) {
  const CalDate starts[] = {{1, 1, 1600},  {28, 2, 1700}, {1, 3, 1900},   {29, 2, 2000},
                            {28, 2, 2100}, {1, 3, 2100},  {31, 12, 2199}, {29, 2, 2400}};
  for (const CalDate& start : starts) {
    for (const int n : {1, 7, 59, 366, 1461, 32767, 36524, 36525, 146097}) {
      for (const int sign : {1, -1}) {
        const CalDate there = shift_date(start, sign * n);
        EXPECT_EQ(shift_date(there, -sign * n), start) << text(start) << " by " << sign * n;
        // The round trip alone would also hold for a shift that did nothing; the difference of the
        // serials shows that the date moved by the full distance and in the right direction.
        EXPECT_EQ(day_serial(start) - day_serial(there), sign * n) << text(start) << " by " << sign * n;
      }
    }
  }
}

// These numbers are written out, so they hold even if the sweeps' own helpers were changed. The
// pairs at the turns of 1900, 2000 and 2100 each differ by exactly one.
TEST(DaySerial, KnownDayNumbers) {
  struct Case {
    int day, month, year;
    std::int32_t serial;
  };
  const Case cases[] = {
      {1, 1, 2000, 2451545},
      {1, 3, 1900, 2415080},
      // 1900 is no leap year: 28 February is the day before 1 March.
      {28, 2, 1900, 2415079},
      {31, 12, 1999, 2451544},
      {28, 2, 2100, 2488128},
      {1, 3, 2100, 2488129},
      {15, 10, 1582, 2299161},  // the first day of the Gregorian calendar
  };
  for (const Case& c : cases) {
    EXPECT_EQ(day_serial(c.day, c.month, c.year), c.serial) << c.day << '/' << c.month << '/' << c.year;
  }
}

TEST(ShiftDate, MovesAcrossMonthAndYearEnds) {
  struct Case {
    CalDate source;
    int n;
    CalDate expected;
  };
  // 15 March less 14 days is still 1 March; one day more crosses into February, which ends on the
  // 28th in 1994 and on the 29th in 2024.
  const Case cases[] = {
      {{1, 3, 2024}, 1, {29, 2, 2024}},  {{28, 2, 2023}, -1, {1, 3, 2023}},  {{31, 12, 1999}, -1, {1, 1, 2000}},
      {{15, 3, 1994}, 14, {1, 3, 1994}}, {{15, 3, 1994}, 15, {28, 2, 1994}}, {{1, 3, 1900}, 1, {28, 2, 1900}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shift_date(c.source, c.n), c.expected) << text(c.source) << " n=" << c.n;
  }
}

// Centuries: 2000 and 2400 are leap years, 2100, 2200 and 2300 are not.
TEST(ShiftDate, KnowsTheCenturiesThatAreNoLeapYears) {
  struct Case {
    CalDate source;
    int n;
    CalDate expected;
  };
  // The long steps count leap days: from 1 January 2101 back to 2100 is 365 days, but from 2001
  // back to 2000 it is 366. In the same way 2100 to 2200 is 100 * 365 + 24 = 36524 days, and 2000
  // to 2100 is 36525, because 2000 has its leap day.
  const Case cases[] = {
      {{1, 3, 2100}, 7, {22, 2, 2100}},  {{7, 3, 2100}, 7, {28, 2, 2100}},    {{1, 3, 2100}, 1, {28, 2, 2100}},
      {{28, 2, 2100}, -1, {1, 3, 2100}}, {{1, 3, 2200}, 1, {28, 2, 2200}},    {{1, 3, 2300}, 1, {28, 2, 2300}},
      {{1, 3, 2000}, 1, {29, 2, 2000}},  {{1, 3, 2400}, 1, {29, 2, 2400}},    {{1, 1, 2101}, 365, {1, 1, 2100}},
      {{1, 1, 2001}, 366, {1, 1, 2000}}, {{1, 1, 2200}, 36524, {1, 1, 2100}}, {{1, 1, 2100}, 36525, {1, 1, 2000}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shift_date(c.source, c.n), c.expected) << text(c.source) << " n=" << c.n;
  }
}

// Day 0, month 0 and month 13 must come back as false, so the function can be asked about
// unchecked numbers.
TEST(IsRealDate, GregorianLeapDaysAndMonthLengths) {
  struct Case {
    int day, month, year;
    bool real;
  };
  const Case cases[] = {
      {29, 2, 2000, true},  {29, 2, 2024, true},  {29, 2, 2400, true},  {29, 2, 1600, true},  {29, 2, 1900, false},
      {29, 2, 2100, false}, {29, 2, 2200, false}, {29, 2, 2300, false}, {29, 2, 2023, false}, {28, 2, 2100, true},
      {30, 2, 2000, false}, {31, 4, 2026, false}, {30, 4, 2026, true},  {31, 12, 2026, true}, {32, 1, 2026, false},
      {0, 1, 2026, false},  {1, 0, 2026, false},  {1, 13, 2026, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_real_date(c.day, c.month, c.year), c.real) << c.day << '/' << c.month << '/' << c.year;
  }
  for (const int year : {1600, 2000, 2024, 2400}) EXPECT_TRUE(is_leap_year(year)) << year;
  for (const int year : {1700, 1900, 2023, 2100, 2200, 2300}) EXPECT_FALSE(is_leap_year(year)) << year;
}

// A shift by 0 is not always the same date: surplus days run on into the next month, so 31
// February 2023 is 3 days past the 28th and becomes 3 March. Day 0 is the last day of the month
// before, also across a year's end.
TEST(ShiftDate, NormalisesDatesThatDoNotExist) {
  struct Case {
    CalDate source;
    CalDate expected;
  };
  const Case cases[] = {
      {{31, 2, 2023}, {3, 3, 2023}}, {{0, 3, 2023}, {28, 2, 2023}},  {{0, 1, 2024}, {31, 12, 2023}},
      {{0, 3, 2024}, {29, 2, 2024}}, {{32, 12, 2023}, {1, 1, 2024}}, {{29, 2, 2100}, {1, 3, 2100}},
      {{0, 3, 2100}, {28, 2, 2100}}, {{30, 2, 2000}, {1, 3, 2000}},  {{31, 4, 2026}, {1, 5, 2026}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shift_date(c.source, 0), c.expected) << text(c.source);
  }
}

// The same object is passed as source and as result, so a field written too early would spoil the
// rest of the calculation. Both calls cross a month end, which changes the day and the month
// together.
TEST(ShiftDate, InPlaceCallReadsTheSourceBeforeWriting) {
  CalDate date{31, 1, 2000};
  shift_date(date, date, -1);
  EXPECT_EQ(date, (CalDate{1, 2, 2000}));
  shift_date(date, date, 32);
  EXPECT_EQ(date, (CalDate{31, 12, 1999}));
}

// The whole name must match, with its case and without blanks; 0 means no month. The numbers run
// from 1 to 12, while month_names is indexed from 0.
TEST(MonthNumber, ExactThreeLetterNamesOnly) {
  struct Case {
    const char* name;
    int expected;
  };
  const Case cases[] = {
      {"Jan", 1}, {"Feb", 2},     {"Jun", 6}, {"Sep", 9}, {"Dec", 12}, {"JAN", 0},
      {"jan", 0}, {"January", 0}, {"Ja", 0},  {"", 0},    {"Dec ", 0}, {" Dec", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(month_number(c.name), c.expected) << '"' << c.name << '"';
  }
  for (int m = 1; m <= 12; ++m) {
    EXPECT_EQ(month_number(month_names[static_cast<std::size_t>(m - 1)]), m) << "month " << m;
  }
}

// Two-digit years split between 79 and 80: 79 becomes 2079 and 80 becomes 1980. Years such as 100
// and 126 count from 1900, giving 2000 and 2026, and four-digit years stay as they are.
TEST(FullYear, ReadsYearsAsTheMailersWroteThem) {
  struct Case {
    int written, expected;
  };
  const Case cases[] = {
      {93, 1993}, {100, 2000}, {126, 2026},  {0, 2000},    {5, 2005},    {79, 2079},
      {80, 1980}, {99, 1999},  {1993, 1993}, {2026, 2026}, {2000, 2000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(full_year(c.written), c.expected) << "written " << c.written;
  }
}

// The year is written as its distance from 1900 with at least two digits: 1905 gives 05, 1994
// gives 94 and 2026 gives 126. Names therefore grow from six digits to seven from the year 2000
// on.
TEST(ArchiveFileName, DayMonthYearSince1900AndTheTypeCode) {
  struct Case {
    CalDate today;
    const char* code;
    const char* expected;
  };
  const Case cases[] = {
      {{7, 1, 1994}, "FD", "070194.FD"},  {{5, 3, 1994}, "DB", "050394.DB"},   {{5, 3, 2024}, "BK", "0503124.BK"},
      {{1, 1, 2000}, "EZ", "0101100.EZ"}, {{31, 12, 1905}, "TI", "311205.TI"}, {{22, 12, 2026}, "RA", "2212126.RA"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(archive_file_name(c.today, c.code), c.expected) << text(c.today) << ' ' << c.code;
  }
}

}  // namespace

}  // namespace logweed
