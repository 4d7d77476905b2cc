#include "calendar/calendar.h"

#include <cstdio>

#include "platform/clock.h"

const std::array<const char*, 12> month_names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {
// The day-number rule works in floating point and cuts each product toward
// zero; double precision is exact over the whole range of 16-bit years.
constexpr double kDaysPerYear = 365.25;
constexpr double kDaysPerMonth = 30.6001;
constexpr double kYearOffset = 122.1;
constexpr std::int32_t kEpoch = 1720982;
}  // namespace

std::int32_t day_serial(int day, int month, int year) {
  int y = year;
  int m = month + 1;
  if (month <= 2) {
    y = year - 1;
    m = month + 13;
  }
  const auto a = static_cast<std::int32_t>(kDaysPerYear * y);
  const auto b = static_cast<std::int32_t>(kDaysPerMonth * m);
  return a + b + day + kEpoch;
}

CalDate shift_date(const CalDate& source, int n) {
  const std::int32_t s = day_serial(source) - n;
  const std::int32_t t = s - kEpoch;
  const auto y = static_cast<std::int32_t>((t - kYearOffset) / kDaysPerYear);
  const std::int32_t r = t - static_cast<std::int32_t>(kDaysPerYear * y);
  const auto m = static_cast<std::int32_t>(r / kDaysPerMonth);
  CalDate out;
  out.day = static_cast<std::int16_t>(r - static_cast<std::int32_t>(kDaysPerMonth * m));
  out.month = static_cast<std::int16_t>(m < 14 ? m - 1 : m - 13);
  out.year = static_cast<std::int16_t>(out.month <= 2 ? y + 1 : y);
  return out;
}

int month_number(std::string_view name) {
  for (int i = 0; i < 12; ++i) {
    if (name == month_names[static_cast<std::size_t>(i)]) return i + 1;
  }
  return 0;
}

int full_year(int written_year) {
  if (written_year >= 0 && written_year <= 79) return 2000 + written_year;
  if (written_year >= 1000) return written_year;
  return 1900 + written_year;  // 80 to 999 and below zero: years since 1900
}

bool is_real_date(int day, int month, int year) {
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  if (month == 2 && year % 4 != 0) return day <= 28;
  return day <= kDays[month - 1];
}

CalDate read_today() {
  const platform::ClockStamp now = platform::read_clock();
  return CalDate{static_cast<std::int16_t>(now.day), static_cast<std::int16_t>(now.month),
                 static_cast<std::int16_t>(now.year)};
}

std::string archive_file_name(const CalDate& today, std::string_view type_code) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02i%02i%02i.%.*s", today.day, today.month, today.year - 1900,
                static_cast<int>(type_code.size()), type_code.data());
  return buf;
}
