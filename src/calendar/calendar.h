// Day numbers, moving dates by days, month names, today and the archive name.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "calendar/cal_date.h"

// "Jan" to "Dec": entry m - 1 names month m.
extern const std::array<const char*, 12> month_names;

// The day number of a date: its Julian Day Number in the Gregorian calendar
// (2100, 2200 and 2300 are no leap years, 2000 is one). A day or month
// outside its range counts on into the months and years around it.
std::int32_t day_serial(int day, int month, int year);
inline std::int32_t day_serial(const CalDate& d) { return day_serial(d.day, d.month, d.year); }

// The date n days before source (a negative n gives a later date). Dates that
// are no real date are normalised through their day number.
CalDate shift_date(const CalDate& source, int n);
inline void shift_date(const CalDate& source, CalDate& destination, int n) {
  destination = shift_date(source, n);
}

// Gregorian leap years: every fourth, but not the centuries that 400 does
// not divide.
bool is_leap_year(int year);

// True for a real calendar date.
bool is_real_date(int day, int month, int year);

// 1 to 12 for an exact three-letter month name ("Jan" matches, "JAN" does not);
// 0 for any other text.
int month_number(std::string_view name);

// Years as the mailers wrote them: years since 1900 (93, 100, 126), the
// two-digit years of mailers mended for 2000 (00 to 79 are 2000 to 2079, 80
// to 99 are 1980 to 1999), and full years (1993). Returns the year in full.
int full_year(int written_year);

// Today's date on the local clock.
CalDate read_today();

// The archive file name for today: DDMMYY.EXT, YY being the year minus 1900
// (0503124.BK for 5 March 2024).
std::string archive_file_name(const CalDate& today, std::string_view type_code);
