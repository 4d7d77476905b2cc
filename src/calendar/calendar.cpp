/*
 * Turns dates into consecutive day numbers and back, and writes and reads the dates in archive
 * file names. Date arithmetic goes through the day number, so month lengths and leap years are
 * dealt with in one pair of functions, day_number and date_of_day_number, which must remain exact
 * inverses for real dates. The file name functions form a second pair, and the reader accepts only
 * real dates.
 */
#include "calendar/calendar.h"

#include "platform/clock.h"
#include "text/compose.h"

namespace logweed {

const std::array<const char*, 12> month_names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

// Julian Day Numbers in the proleptic Gregorian calendar, computed with
// years starting on 1 March so the leap day falls at a year's end (Howard
// Hinnant's days_from_civil and civil_from_days). Floor division keeps
// years before 0 correct.
constexpr std::int64_t kDaysPer400Years = 146097;
constexpr std::int64_t kJdnOfMarchFirstYear0 = 1721120;

// C++ division rounds toward zero, so -1 / 400 is 0; the correction makes it -1, which keeps the
// remainders taken from it from going negative.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

}  // namespace

// The day is not checked but simply added, so day 0 is the last day of the month before. Month 13
// of 2023 becomes month 1 of 2024.
std::int64_t day_number(int day, int month, std::int64_t year) {
  // A month outside 1 to 12 carries into the neighbouring years.
  const std::int64_t months = year * 12 + (month - 1);
  const std::int64_t y0 = floor_div(months, 12);
  const std::int64_t m0 = months - y0 * 12 + 1;  // 1 to 12
  // January and February belong to the year that began the previous March.
  const std::int64_t y = m0 <= 2 ? y0 - 1 : y0;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t year_of_era = y - era * 400;                   // 0 to 399
  const std::int64_t month_from_march = m0 <= 2 ? m0 + 9 : m0 - 3;  // 0 to 11
  // Days before the month, counted from March: 0, 31, 61 and 92 for March to June. The integer
  // division reproduces the pattern of 31 and 30 day months.
  const std::int64_t day_of_year = (153 * month_from_march + 2) / 5;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * kDaysPer400Years + day_of_era + (day - 1) + kJdnOfMarchFirstYear0;
}

std::int32_t day_serial(int day, int month, int year) {
  return static_cast<std::int32_t>(day_number(day, month, year));
}

YearMonthDay date_of_day_number(std::int64_t number) {
  const std::int64_t z = number - kJdnOfMarchFirstYear0;
  const std::int64_t era = floor_div(z, kDaysPer400Years);
  const std::int64_t day_of_era = z - era * kDaysPer400Years;  // 0 to 146096
  // Takes out the leap days before dividing by 365. For the last day of an era, 146096, this is
  // (146096 - 100 + 4 - 1) / 365 = 399; a plain division would give 400, a year too many.
  const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Inverts the month formula of day_number: day 30 gives 0 (March), day 31 gives 1 (April).
  const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
  const std::int64_t month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  YearMonthDay out;
  out.day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  out.month = static_cast<int>(month);
  out.year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return out;
}

// A positive n goes back in time: 1 March 1994 with n = 1 gives 28 February 1994.
CalDate shift_date(const CalDate& source, int n) {
  const YearMonthDay d = date_of_day_number(static_cast<std::int64_t>(day_serial(source)) - n);
  return CalDate{static_cast<std::int16_t>(d.day), static_cast<std::int16_t>(d.month),
                 static_cast<std::int16_t>(d.year)};
}

// The match is exact, case included; 0 means no such month.
int month_number(std::string_view name) {
  for (int i = 0; i < 12; ++i) {
    if (name == month_names[static_cast<std::size_t>(i)]) return i + 1;
  }
  return 0;
}

// Two-digit years turn over at 80: 79 is 2079, 80 is 1980. A count since 1900 such as 126 gives
// 2026.
int full_year(int written_year) {
  if (written_year >= 0 && written_year <= 79) return 2000 + written_year;
  if (written_year >= 1000) return written_year;
  return 1900 + written_year;  // 80 to 999 and below zero: years since 1900
}

bool is_leap_year(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

bool is_real_date(int day, int month, std::int64_t year) {
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  // The table allows 29 days in February, so common years are settled here first.
  if (month == 2 && !is_leap_year(year)) return day <= 28;
  return day <= kDays[month - 1];
}

CalDate read_today() {
  const platform::ClockStamp now = platform::read_clock();
  return CalDate{static_cast<std::int16_t>(now.day), static_cast<std::int16_t>(now.month),
                 static_cast<std::int16_t>(now.year)};
}

// The year part grows to three digits from 2000 on: 22 December 1994 gives 221294, the same day in
// 2026 gives 2212126.
std::string archive_file_name(const CalDate& today, std::string_view type_code) {
  return text::cat(text::zero_padded(today.day, 2), text::zero_padded(today.month, 2),
                   text::zero_padded(today.year - 1900, 2), '.', type_code);
}

std::optional<CalDate> archive_file_date(std::string_view name, std::string_view type_code) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos || name.substr(dot + 1) != type_code) return std::nullopt;
  const std::string_view digits = name.substr(0, dot);
  // DDMM and the year less 1900 in two digits at least: 6 to 8 digits up
  // to the year 9999 (the three-digit years of this century are 7).
  if (digits.size() < 6 || digits.size() > 8 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  // Only digits reach this point and at most four are read at once, so value cannot overflow.
  const auto number = [&digits](std::size_t at, std::size_t n) {
    int value = 0;
    for (const char c : digits.substr(at, n)) value = value * 10 + (c - '0');
    return value;
  };
  const int day = number(0, 2), month = number(2, 2), year = number(4, digits.size() - 4) + 1900;
  // A year with a leading zero is not as archive_file_name writes it.
  if (digits.size() > 6 && digits[4] == '0') return std::nullopt;
  // Digits alone may still name no day: 310294 would be 31 February.
  if (!is_real_date(day, month, year)) return std::nullopt;
  return CalDate{static_cast<std::int16_t>(day), static_cast<std::int16_t>(month), static_cast<std::int16_t>(year)};
}

}  // namespace logweed
