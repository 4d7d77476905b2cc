#include "calendar/calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

void PrintTo(const CalDate& d, std::ostream* out) {
  *out << d.day << '/' << d.month << '/' << d.year;
}

namespace {

namespace chr = std::chrono;

// The JDN of the Unix epoch, 1 January 1970.
constexpr std::int32_t kJdnOfEpoch = 2440588;

CalDate to_cal(chr::sys_days day) {
  const chr::year_month_day ymd{day};
  return CalDate{static_cast<std::int16_t>(static_cast<unsigned>(ymd.day())),
                 static_cast<std::int16_t>(static_cast<unsigned>(ymd.month())),
                 static_cast<std::int16_t>(static_cast<int>(ymd.year()))};
}

std::string text(const CalDate& d) { return ::testing::PrintToString(d); }

// The range in which the day numbers are Julian Day Numbers and the shift
// agrees with the Gregorian calendar.
const chr::sys_days kFirst = chr::sys_days{chr::year{1900} / chr::March / 1};
const chr::sys_days kLast = chr::sys_days{chr::year{2100} / chr::February / 28};

// A sweep over some seventy thousand days would drown a real fault in
// messages; the first few say enough.
class FailureBudget {
 public:
  bool spend() { return ++failures_ <= 10; }
  int failures() const { return failures_; }

 private:
  int failures_ = 0;
};

TEST(DaySerialSweep, IsTheJulianDayNumberAndRisesByOneEveryDay) {
  FailureBudget budget;
  // The rule's 29 February 1900 lies before the first day; start from it.
  std::int32_t previous = day_serial(29, 2, 1900);
  for (chr::sys_days day = kFirst; day <= kLast; day += chr::days{1}) {
    const CalDate d = to_cal(day);
    const std::int32_t serial = day_serial(d);
    const auto jdn = static_cast<std::int32_t>(day.time_since_epoch().count() + kJdnOfEpoch);
    if ((serial != jdn || serial - previous != 1) && budget.spend()) {
      ADD_FAILURE() << text(d) << ": day_serial " << serial << ", JDN " << jdn << ", day before "
                    << previous;
    }
    previous = serial;
  }
  EXPECT_EQ(budget.failures(), 0);
}

TEST(ShiftDateSweep, AgreesWithGregorianArithmetic) {
  // Zero, single days both ways, and steps over months, leap days, years
  // and the whole 16-bit range of the days to keep.
  const int steps[] = {0, 1, -1, 2, -2, 14, 15, 31, -31, 59, -60, 365, -366, 1461, -1461,
                       10000, -10000, 32767, -32768};
  FailureBudget budget;
  for (chr::sys_days day = kFirst; day <= kLast; day += chr::days{1}) {
    const CalDate source = to_cal(day);
    for (const int n : steps) {
      const chr::sys_days expected_day = day - chr::days{n};
      if (expected_day < kFirst || expected_day > kLast) continue;
      const CalDate expected = to_cal(expected_day);
      const CalDate got = shift_date(source, n);
      if (!(got == expected) && budget.spend()) {
        ADD_FAILURE() << "shift_date(" << text(source) << ", " << n << ") gave " << text(got)
                      << ", expected " << text(expected);
      }
    }
  }
  EXPECT_EQ(budget.failures(), 0);
}

TEST(DaySerial, KnownDayNumbers) {
  struct Case {
    int day, month, year;
    std::int32_t serial;
  };
  const Case cases[] = {
      {1, 1, 2000, 2451545},
      {1, 3, 1900, 2415080},
      {28, 2, 1900, 2415078},
      // The rule counts 1900 as a leap year: its 29 February sits between.
      {29, 2, 1900, 2415079},
      {31, 12, 1999, 2451544},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(day_serial(c.day, c.month, c.year), c.serial)
        << c.day << '/' << c.month << '/' << c.year;
  }
}

TEST(ShiftDate, MovesAcrossMonthAndYearEnds) {
  struct Case {
    CalDate source;
    int n;
    CalDate expected;
  };
  const Case cases[] = {
      {{1, 3, 2024}, 1, {29, 2, 2024}},
      {{28, 2, 2023}, -1, {1, 3, 2023}},
      {{31, 12, 1999}, -1, {1, 1, 2000}},
      {{15, 3, 1994}, 14, {1, 3, 1994}},
      {{15, 3, 1994}, 15, {28, 2, 1994}},
      {{1, 3, 1900}, 1, {29, 2, 1900}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shift_date(c.source, c.n), c.expected) << text(c.source) << " n=" << c.n;
  }
}

TEST(ShiftDate, NormalisesDatesThatDoNotExist) {
  struct Case {
    CalDate source;
    CalDate expected;
  };
  const Case cases[] = {
      {{31, 2, 2023}, {3, 3, 2023}},
      {{0, 3, 2023}, {28, 2, 2023}},
      {{0, 1, 2024}, {31, 12, 2023}},
      {{0, 3, 2024}, {29, 2, 2024}},
      {{32, 12, 2023}, {1, 1, 2024}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shift_date(c.source, 0), c.expected) << text(c.source);
  }
}

TEST(ShiftDate, InPlaceCallReadsTheSourceBeforeWriting) {
  CalDate date{31, 1, 2000};
  shift_date(date, date, -1);
  EXPECT_EQ(date, (CalDate{1, 2, 2000}));
  shift_date(date, date, 32);
  EXPECT_EQ(date, (CalDate{31, 12, 1999}));
}

TEST(MonthNumber, ExactThreeLetterNamesOnly) {
  struct Case {
    const char* name;
    int expected;
  };
  const Case cases[] = {
      {"Jan", 1}, {"Feb", 2}, {"Jun", 6}, {"Sep", 9}, {"Dec", 12},
      {"JAN", 0}, {"jan", 0}, {"January", 0}, {"Ja", 0}, {"", 0}, {"Dec ", 0}, {" Dec", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(month_number(c.name), c.expected) << '"' << c.name << '"';
  }
  for (int m = 1; m <= 12; ++m) {
    EXPECT_EQ(month_number(month_names[static_cast<std::size_t>(m - 1)]), m) << "month " << m;
  }
}

TEST(FullYear, ReadsYearsAsTheMailersWroteThem) {
  struct Case {
    int written, expected;
  };
  const Case cases[] = {
      {93, 1993}, {100, 2000}, {126, 2026}, {0, 2000}, {5, 2005},  {79, 2079},
      {80, 1980}, {99, 1999},  {1993, 1993}, {2026, 2026}, {2000, 2000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(full_year(c.written), c.expected) << "written " << c.written;
  }
}

TEST(ArchiveFileName, DayMonthYearSince1900AndTheTypeCode) {
  struct Case {
    CalDate today;
    const char* code;
    const char* expected;
  };
  const Case cases[] = {
      {{7, 1, 1994}, "FD", "070194.FD"},
      {{5, 3, 1994}, "DB", "050394.DB"},
      {{5, 3, 2024}, "BK", "0503124.BK"},
      {{1, 1, 2000}, "EZ", "0101100.EZ"},
      {{31, 12, 1905}, "TI", "311205.TI"},
      {{22, 12, 2026}, "RA", "2212126.RA"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(archive_file_name(c.today, c.code), c.expected) << text(c.today) << ' ' << c.code;
  }
}

}  // namespace
