// The years of a BinkleyTerm-family log. Its lines carry a day and a month
// name but no year, so a dated line's year is read from its place in the
// log. No line is dated after tomorrow: a mailer in a time zone ahead of
// this one dates its lines tomorrow from its own midnight. The last dated
// line takes the latest year that puts it on or before tomorrow; every line
// above it the latest year that puts it no more than 31 days after the
// dated line below it, and not after tomorrow. A log written in order thus
// steps back a year at each turn of the year, while a line a few days out
// of order (a clock that ran behind) stays in its year. A line that the 31
// days would put after tomorrow comes from a clock ahead: it is read a year
// back, as the cap puts it, but it turns no year for the lines above it,
// which read from the dated line below it as if it were undated.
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

// The latest day a line can be dated, today being today: tomorrow.
inline constexpr std::int64_t newest_day(std::int64_t today) { return today + 1; }

// A day and month, when they make a date in some year.
std::optional<DayMonth> day_month(int day, int month);
// Those of a scanned BinkleyTerm line.
inline std::optional<DayMonth> day_month_of(const ScannedDate& date) { return day_month(date.day, date.month); }

// The latest day on or before bound, and the earliest on or after from,
// that fall on this day and month.
std::int64_t latest_on_or_before(DayMonth date, std::int64_t bound);
std::int64_t earliest_on_or_after(DayMonth date, std::int64_t from);

// A dated line's day: the latest on its day and month that is no more than
// 31 days after below (the day of the dated line below it that turns the
// years; none for the log's last dated line) and not after tomorrow.
std::int64_t day_by_the_line_below(DayMonth date, std::optional<std::int64_t> below, std::int64_t today);

// The rule read from the log's last dated line up, one dated line at a time.
class YearsUp {
 public:
  explicit YearsUp(std::int64_t today) : today_(today) {}

  // The day of the next dated line up.
  std::int64_t next(DayMonth date);
  // The day the next line up reads from: that of the lowest line so far
  // that is no clock ahead's; none before the last dated line.
  [[nodiscard]] std::optional<std::int64_t> below() const {
    return any_ ? std::optional<std::int64_t>(below_) : std::nullopt;
  }

 private:
  std::int64_t today_;
  bool any_ = false;
  std::int64_t below_ = 0;
};

// A day number as a CalDate; its year must fit.
CalDate cal_date_of(std::int64_t day);

// The days of a log's dated lines read in log order, from a guess of the
// first one's: each next line takes the earliest day on its day and month
// from 31 days before the line above it on; where that is after tomorrow
// it is a clock ahead's line, given the day the cap gives it and passed
// over by the lines below. Every pair is checked against the rule. For a
// log in order, and one with a clock ahead's lines among its days, that is
// how the rule reads it, given the right first day. Once the log has been
// read, holds() tells whether every line got the rule's day: each pair
// obeyed it, each clock ahead's line stood near enough above the next line
// for the rule to pass over it, and the last line is none of them and has
// the latest day on or before tomorrow. A wrong guess, or a log that the
// rule reads otherwise (a line far ahead of the line below it turns the
// year), fails the check; then the days given out are no reading of the
// log and the caller must read it exactly.
class ForwardYears {
 public:
  // first_bound: the first dated line's day is the latest on or before it
  // (a clock ahead's line when that is after tomorrow).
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
  bool any_ = false;  // a line that turns the years was given
  bool failed_ = false;
  DayMonth last_date_;
  std::int64_t last_day_ = 0;
  // Since that line, clock ahead's lines were given: the least day the next
  // line must have for the rule to pass over them all.
  std::optional<std::int64_t> ahead_need_;
};

}  // namespace logweed
