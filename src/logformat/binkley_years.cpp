#include "logformat/binkley_years.h"

#include <algorithm>

#include "calendar/calendar.h"

namespace logweed {

std::optional<DayMonth> day_month(int day, int month) {
  // 2000 is a leap year: a day and month real in it are real in some year.
  if (!is_real_date(day, month, 2000)) return std::nullopt;
  return DayMonth{day, month};
}

// Both searches step a year at a time; a 29 February is at most eight
// years from the next (1896 to 1904), any other day one.
std::int64_t latest_on_or_before(DayMonth date, std::int64_t bound) {
  for (std::int64_t year = date_of_day_number(bound).year;; --year) {
    if (!is_real_date(date.day, date.month, year)) continue;
    const std::int64_t day = day_number(date.day, date.month, year);
    if (day <= bound) return day;
  }
}

std::int64_t earliest_on_or_after(DayMonth date, std::int64_t from) {
  for (std::int64_t year = date_of_day_number(from).year;; ++year) {
    if (!is_real_date(date.day, date.month, year)) continue;
    const std::int64_t day = day_number(date.day, date.month, year);
    if (day >= from) return day;
  }
}

std::int64_t day_by_the_line_below(DayMonth date, std::optional<std::int64_t> below, std::int64_t today) {
  const std::int64_t bound = below ? std::min(*below + kDaysAheadOfTheLineBelow, today) : today;
  return latest_on_or_before(date, bound);
}

CalDate cal_date_of(std::int64_t day) {
  const YearMonthDay d = date_of_day_number(day);
  return CalDate{static_cast<std::int16_t>(d.day), static_cast<std::int16_t>(d.month),
                 static_cast<std::int16_t>(d.year)};
}

std::optional<std::int64_t> ForwardYears::next(DayMonth date) {
  if (failed_) return std::nullopt;
  std::int64_t day = 0;
  if (!any_) {
    day = latest_on_or_before(date, first_bound_);
  } else if (date == last_date_) {
    day = last_day_;
  } else {
    // No day before this one could leave the line above within 31 days of
    // it; a later one can, but only as a line of the last month after a
    // line of that month a year before, which the final check catches.
    day = earliest_on_or_after(date, last_day_ - kDaysAheadOfTheLineBelow);
    failed_ = day_by_the_line_below(last_date_, day, today_) != last_day_;
  }
  failed_ = failed_ || day > today_;
  if (failed_) return std::nullopt;
  any_ = true;
  last_date_ = date;
  last_day_ = day;
  return day;
}

bool ForwardYears::holds() const {
  return !failed_ && (!any_ || last_day_ == day_by_the_line_below(last_date_, std::nullopt, today_));
}

}  // namespace logweed
