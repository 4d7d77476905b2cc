// The years of a BinkleyTerm-family log. Its lines carry a day and a month
// name but no year, so a dated line's year is read from its place in the
// log: the last dated line takes the latest year that puts it on or before
// today; every line above it the latest year that puts it no more than 31
// days after the dated line below it, and not after today. A log written in
// order thus steps back a year at each turn of the year, while a line a few
// days out of order (a clock that ran behind or ahead) stays in its year.
//
// Dates are day numbers (calendar.h) in 64 bits: lines that turn the year
// again and again can reach back further than a CalDate's year holds.
#pragma once

#include <cstdint>
#include <optional>

#include "calendar/cal_date.h"
#include "logformat/date_scan.h"

namespace logweed {

// A line's day and month, a date in some year (29 February in leap years).
struct DayMonth {
  int day = 0;
  int month = 0;

  friend bool operator==(const DayMonth&, const DayMonth&) = default;
};

// How far a dated line may stand after the dated line below it and still
// be of the same turn of the year.
inline constexpr std::int64_t kDaysAheadOfTheLineBelow = 31;

// A day and month, when they make a date in some year.
std::optional<DayMonth> day_month(int day, int month);
// Those of a scanned BinkleyTerm line.
inline std::optional<DayMonth> day_month_of(const ScannedDate& date) { return day_month(date.day, date.month); }

// The latest day on or before bound, and the earliest on or after from,
// that fall on this day and month.
std::int64_t latest_on_or_before(DayMonth date, std::int64_t bound);
std::int64_t earliest_on_or_after(DayMonth date, std::int64_t from);

// A dated line's day: the latest on its day and month that is no more than
// 31 days after below (the day of the dated line below it; none for the
// log's last dated line) and not after today.
std::int64_t day_by_the_line_below(DayMonth date, std::optional<std::int64_t> below, std::int64_t today);

// A day number as a CalDate; its year must fit.
CalDate cal_date_of(std::int64_t day);

// The days of a log's dated lines read in log order, from a guess of the
// first one's: each next line takes the earliest day on its day and month
// from 31 days before the line above it on, and the pair is checked
// against the rule. For a log in order that is how the rule reads it,
// given the right first day. Once the log has been read, holds() tells
// whether every line got the rule's day: each pair obeyed it, no day lay
// after today and the last line's day is the latest on or before today.
// A wrong guess, or a log that the rule reads otherwise (a line after today
// makes every line above it a year older), fails the check; then the days
// given out are no reading of the log and the caller must read it exactly.
class ForwardYears {
 public:
  // first_bound: the first dated line's day is the latest on or before it.
  ForwardYears(std::int64_t first_bound, std::int64_t today) : first_bound_(first_bound), today_(today) {}

  // The day of the next dated line; nothing once the check has failed.
  std::optional<std::int64_t> next(DayMonth date);
  [[nodiscard]] bool failed() const { return failed_; }
  // True when the lines given so far, ending the log, are read as the rule
  // reads them.
  [[nodiscard]] bool holds() const;

 private:
  std::int64_t first_bound_;
  std::int64_t today_;
  bool any_ = false;
  bool failed_ = false;
  DayMonth last_date_;
  std::int64_t last_day_ = 0;
};

}  // namespace logweed
