// Where a log is cut, as a rule over its lines: at the first line, in log
// order, dated on or after the save date (and not after today). Every line before the cut goes
// (with archiving on) to the archive; the cut and every line after it are
// kept. Where the dates only grow this is the classic search that looks for
// the save date and, while no line carries it, moves the save date a day
// later and looks again: the days it would have moved are counted as its
// recalculations. A line whose clock jumped back (one stray line dated on
// the save date behind the recent days) cannot pull the cut behind them.
//
// The rule reads nothing and writes nothing: it is fed each line's scan
// and tells whether that line is the cut.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "calendar/cal_date.h"
#include "trim/date_scan.h"

struct LogFamily;

// How a search that found no cut ends.
enum class SearchEnd : std::uint8_t {
  NotWritten,  // nothing from the save date up to today
  Older,       // the log ends before the save date
};

class SaveDateRule {
 public:
  SaveDateRule(const LogFamily& family, const CalDate& save_date, const CalDate& today);

  const LogFamily& family() const { return family_; }
  // The date of the last dated line, which the scanners read each line
  // into: a line's fields that its scan does not reach keep the values of
  // the lines before it.
  ScannedDate& date() { return date_; }
  const ScannedDate& date() const { return date_; }

  // A line just scanned into date() with this many fields converted (the
  // line is dated when at least 1): true when it is the cut.
  // A line that leaves the date as it is (undated, or scanning alike to
  // the dated line before it) is never the cut and need not be fed.
  bool is_cut(int fields);

  // Some line carried a real date of the family's form.
  bool any_dated() const { return any_dated_; }

  // --- At the cut.
  // The save date the classic search would have found it under, and how
  // many days it would have moved the save date for it.
  const CalDate& found_save_date() const { return cut_day_; }
  int recalculations() const { return recalculations_; }

  // --- With no cut: how the classic search would have ended, with the
  // save date its stop text names (the first save date for NotWritten, the
  // one it had moved to for Older) and its recalculations.
  struct Ending {
    SearchEnd end;
    CalDate save_date;
    int recalculations;
  };
  Ending ending(int days_to_keep) const;

 private:
  const LogFamily& family_;
  const CalDate save_date_;
  const CalDate today_;
  const std::int64_t save_serial_;
  const std::int64_t today_serial_;
  ScannedDate date_;
  bool any_dated_ = false;
  CalDate cut_day_{};
  int recalculations_ = 0;
};

// The rule applied one line at a time, every line scanned: the plain form
// that the fast feed (save_date_feed.h) must agree with. text is a log from
// its start; the dates of dated lines are handed to shown as they come.
// Returns where the cut line begins, or nothing.
std::optional<std::size_t> plain_cut_search(SaveDateRule& rule, std::string_view text,
                                            const std::function<void(const ScannedDate&)>& shown);
