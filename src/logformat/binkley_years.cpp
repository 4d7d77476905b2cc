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
  const std::int64_t newest = newest_day(today);
  return latest_on_or_before(date, below ? std::min(*below + kDaysAheadOfTheLineBelow, newest) : newest);
}

std::int64_t YearsUp::next(DayMonth date) {
  const std::int64_t newest = newest_day(today_);
  if (!any_) {
    any_ = true;
    return below_ = latest_on_or_before(date, newest);
  }
  const std::int64_t day = latest_on_or_before(date, below_ + kDaysAheadOfTheLineBelow);
  if (day <= newest) return below_ = day;
  // A clock ahead's line: a year back, and no turn of the year.
  return latest_on_or_before(date, newest);
}

CalDate cal_date_of(std::int64_t day) {
  const YearMonthDay d = date_of_day_number(day);
  return CalDate{static_cast<std::int16_t>(d.day), static_cast<std::int16_t>(d.month),
                 static_cast<std::int16_t>(d.year)};
}

std::optional<std::int64_t> ForwardYears::next(DayMonth date) {
  if (failed_) return std::nullopt;
  if (any_ && date == last_date_ && !ahead_need_) return last_day_;
  const std::int64_t newest = newest_day(today_);
  // No day before this one could leave the line above within 31 days of
  // it; a later one can, but only as a line of the last month after a
  // line of that month a year before, which the final check catches.
  const std::int64_t day =
      any_ ? earliest_on_or_after(date, last_day_ - kDaysAheadOfTheLineBelow) : latest_on_or_before(date, first_bound_);
  if (day > newest) {
    // The line above (or the first bound) would put it after tomorrow, and
    // an earlier year would leave the line above more than 31 days after
    // it: a clock ahead's line. The rule passes over it when the next line
    // that turns the years lies no more than 31 days before its first day
    // after tomorrow.
    const std::int64_t need = earliest_on_or_after(date, newest + 1) - kDaysAheadOfTheLineBelow;
    ahead_need_ = std::max(ahead_need_.value_or(need), need);
    return latest_on_or_before(date, newest);
  }
  failed_ = (any_ && latest_on_or_before(last_date_, day + kDaysAheadOfTheLineBelow) != last_day_) ||
            (ahead_need_ && day < *ahead_need_);
  if (failed_) return std::nullopt;
  any_ = true;
  ahead_need_.reset();
  last_date_ = date;
  last_day_ = day;
  return day;
}

bool ForwardYears::holds() const {
  // The rule reads the last dated line as no clock ahead's.
  return !failed_ && !ahead_need_ && (!any_ || last_day_ == day_by_the_line_below(last_date_, std::nullopt, today_));
}

}  // namespace logweed
