// Day numbers, date arithmetic, month names, today's date and the archive
// file name.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/cal_date.h"

namespace logweed {

// "Jan" to "Dec": entry m - 1 names month m.
extern const std::array<const char*, 12> month_names;

// The Julian Day Number of a date in the Gregorian calendar (2100, 2200 and
// 2300 are not leap years, 2000 is). Out-of-range days and months carry
// into the neighbouring months and years.
std::int32_t day_serial(int day, int month, int year);
inline std::int32_t day_serial(const CalDate& d) { return day_serial(d.day, d.month, d.year); }

// The same numbering in 64 bits, for any year: a log's lines can be read
// back more years than a CalDate holds.
std::int64_t day_number(int day, int month, std::int64_t year);

// The date of a day number.
struct YearMonthDay {
  std::int64_t year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};
YearMonthDay date_of_day_number(std::int64_t number);

// The date n days before source (negative n moves forward). An invalid
// date is normalised through its day number.
CalDate shift_date(const CalDate& source, int n);
inline void shift_date(const CalDate& source, CalDate& destination, int n) { destination = shift_date(source, n); }

// Gregorian rule: every fourth year, except centuries not divisible by 400.
bool is_leap_year(std::int64_t year);

// True for a valid calendar date.
bool is_real_date(int day, int month, std::int64_t year);

// 1 to 12 for an exact three-letter month name ("Jan" matches, "JAN" does not);
// 0 for any other text.
int month_number(std::string_view name);

// Expands a year as mailers wrote it to four digits: years since 1900 (93,
// 100, 126), two-digit years from Y2K-fixed mailers (00 to 79 are 2000 to
// 2079, 80 to 99 are 1980 to 1999), and four-digit years (1993).
int full_year(int written_year);

// Today's date in local time.
CalDate read_today();

// The archive file name for today: DDMMYY.EXT, YY being the year minus 1900
// (0503124.BK for 5 March 2024).
std::string archive_file_name(const CalDate& today, std::string_view type_code);

// The date a name of that form stands for, when it is one for the type
// (a real date, written as archive_file_name writes it); nothing otherwise.
std::optional<CalDate> archive_file_date(std::string_view name, std::string_view type_code);

}  // namespace logweed
