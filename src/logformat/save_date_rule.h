// The cut rule: a log is cut at the first line, in file order, dated on or
// after the save date and not after today (a linear search for the first
// qualifying line). Lines before the cut go to the archive when archiving is
// on; the cut line and everything after it are kept. For a log whose dates
// never decrease this equals the classic search, which looks for the save
// date and, while no line carries it, moves the save date a day later and
// searches again; the days it would have moved are reported as
// recalculations. Unlike the classic search, a stray line from a clock that
// jumped back (dated on the save date but placed after more recent days)
// cannot move the cut past those days.
//
// A line's date is its own in most families. A BinkleyTerm-family line has
// no year: its year follows from the lines below it (binkley_years.h), so
// the plain rule reads the whole log before it can tell the cut, and the
// fast search takes the days from a reading in log order that is checked
// once the log has been read.
//
// The rule does no I/O: it is fed each line's scan result and reports
// whether that line is the cut.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "calendar/cal_date.h"
#include "logformat/date_scan.h"

namespace logweed {

struct LogFamily;
class ForwardYears;

// Why a search found no cut.
enum class SearchEnd : std::uint8_t {
  NotWritten,  // no line from the save date up to today
  Older,       // the log ends before the save date
};

class SaveDateRule {
 public:
  SaveDateRule(const LogFamily& family, const CalDate& save_date, const CalDate& today);

  [[nodiscard]] const LogFamily& family() const { return family_; }
  [[nodiscard]] const CalDate& save_date() const { return save_date_; }
  [[nodiscard]] const CalDate& today() const { return today_; }
  // The date of the last dated line, which each line is scanned into:
  // fields a line's scan does not reach keep the values of earlier lines.
  ScannedDate& date() { return date_; }
  [[nodiscard]] const ScannedDate& date() const { return date_; }

  // Reports a line just scanned into date() with this many fields
  // converted (dated when at least 1); true when it is the cut. A line that
  // leaves the date unchanged (undated, or scanning the same as the
  // previous dated line) is never the cut and need not be fed. In a family
  // without years the days come from take_days_from, in log order; without
  // them no line is the cut.
  bool is_cut(int fields);
  // A dated line whose day is known: the cut when it lies from the save
  // date to today.
  bool is_cut_on(std::int64_t day);

  // The days of a family without years, read in log order (nullptr: none).
  void take_days_from(ForwardYears* years) { years_ = years; }
  // Off: lines are still read for their days (the years after the cut are
  // checked), but none is reported as the cut.
  void report_cuts(bool report) { cutting_ = report; }

  // Some line carried a valid date in the family's format.
  [[nodiscard]] bool any_dated() const { return any_dated_; }

  // --- At the cut.
  // The save date at which the classic search would have found it, and how
  // many days it would have moved the save date to get there.
  [[nodiscard]] const CalDate& found_save_date() const { return cut_day_; }
  [[nodiscard]] int recalculations() const { return recalculations_; }

  // --- Without a cut: how the classic search would have ended, the save
  // date its stop text names (the original save date for NotWritten, the
  // one it had reached for Older) and its recalculations.
  struct Ending {
    SearchEnd end;
    CalDate save_date;
    int recalculations;
  };
  [[nodiscard]] Ending ending(int days_to_keep) const;

 private:
  const LogFamily& family_;
  const CalDate save_date_;
  const CalDate today_;
  const std::int64_t save_serial_;
  const std::int64_t today_serial_;
  ForwardYears* years_ = nullptr;
  bool cutting_ = true;
  ScannedDate date_;
  bool any_dated_ = false;
  CalDate cut_day_{};
  int recalculations_ = 0;
};

// The reference implementation: the rule applied line by line, scanning
// every line; the fast feed (save_date_feed.h) must agree with it. text is
// a log from its start; each dated line's date up to the cut is passed to
// shown. In a family without years the whole log is read first for the
// years of its lines, from the last one up. Returns the cut line's offset,
// or nullopt.
std::optional<std::size_t> plain_cut_search(SaveDateRule& rule, std::string_view text,
                                            const std::function<void(const ScannedDate&)>& shown);

}  // namespace logweed
