// The exact reading of a BinkleyTerm-family log's years, from its last
// line up (binkley_readings.h).
#include <algorithm>
#include <string>
#include <vector>

#include "logformat/binkley_readings.h"
#include "logformat/binkley_years.h"
#include "logformat/lines_from_the_end.h"
#include "text/line_form.h"

namespace logweed {

namespace {

// The rule's reading, fed the dated lines from the last one up.
struct Reading {
  explicit Reading(std::int64_t today) : years(today) {}

  YearsUp years;
  std::optional<std::uint64_t> cut;
  std::int64_t cut_day = 0;
  bool any_dated = false;

  void dated_line(std::uint64_t offset, DayMonth date, std::int64_t save, std::int64_t today) {
    const std::int64_t day = years.next(date);
    any_dated = true;
    if (day >= save && day <= today) {
      cut = offset;
      cut_day = day;
    }
  }
};

// Month 0 stands for a name that is no month, which leaves its lines
// undated.
constexpr int kMonths = 13;

}  // namespace

YearsReading read_years_from_the_end(ScanFn scan, const ReadAt& read, std::uint64_t end, std::int64_t save,
                                     std::int64_t today, std::size_t block_size, std::size_t first_piece) {
  LinesFromTheEnd lines(read, end, block_size, first_piece);
  Reading settled(today);
  // The lines since the last one that named its month, read in each month.
  std::vector<Reading> in_month(kMonths, settled);
  bool months_open = false;
  YearsReading out;
  bool day_seen = false, month_seen = false;
  std::string scratch;
  std::uint64_t offset = 0;
  std::string_view raw;
  while (lines.next(offset, raw)) {
    bool has_lf = false;
    ScannedDate date;
    const int fields = scan(text::line_body(raw, scratch, has_lf), date);
    if (fields < 1) continue;
    // What the lowest lines leave scanned: the day of the last line that
    // gave one, the month of the last that named one.
    if (!day_seen) out.last.day = date.day;
    day_seen = true;
    if (fields >= 2 && !month_seen) {
      const int day = out.last.day;
      out.last = date;
      out.last.day = day;
      month_seen = true;
    }
    if (fields < 2) {
      if (!months_open) std::fill(in_month.begin(), in_month.end(), settled);
      months_open = true;
      for (int month = 1; month < kMonths; ++month) {
        if (const std::optional<DayMonth> d = day_month(date.day, month))
          in_month[static_cast<std::size_t>(month)].dated_line(offset, *d, save, today);
      }
      continue;
    }
    if (months_open) settled = in_month[static_cast<std::size_t>(date.month)];
    months_open = false;
    if (const std::optional<DayMonth> d = day_month_of(date)) settled.dated_line(offset, *d, save, today);
  }
  // Above the first line that names a month, lines have none.
  if (months_open) settled = in_month[0];
  out.cut = settled.cut;
  out.cut_day = settled.cut_day;
  out.any_dated = settled.any_dated;
  return out;
}

}  // namespace logweed
