// The exact reading of a BinkleyTerm-family log's years, from its last
// line up (binkley_readings.h).
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "logformat/binkley_readings.h"
#include "logformat/binkley_years.h"
#include "text/line_form.h"

namespace logweed {

namespace {

// The log's lines from the last up, each as its offset and its first bytes.
class LinesFromTheEnd {
 public:
  LinesFromTheEnd(const ReadAt& read, std::uint64_t end, std::size_t block_size, std::size_t first_piece)
      : read_(read), block_(block_size), first_piece_(first_piece), lo_(end), hi_(end), line_end_(end) {}

  // The next line up: its offset, and its bytes up to its end or its first
  // first_piece bytes. False above the first line.
  bool next(std::uint64_t& offset, std::string_view& raw) {
    if (line_end_ == 0) return false;
    const std::uint64_t start = start_of_line_before(line_end_ - 1);
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(line_end_ - start, first_piece_));
    if (start + size <= hi_) {
      raw = std::string_view(block_.data() + (start - lo_), size);
    } else {  // a line longer than a block: its first bytes read on their own
      piece_.resize(size);
      piece_.resize(read_(start, piece_.data(), size));
      raw = std::string_view(piece_.data(), piece_.size());
    }
    offset = start;
    line_end_ = start;
    return true;
  }

 private:
  // The start of the line holding the byte before `before`: just past the
  // last LF before it, or 0.
  std::uint64_t start_of_line_before(std::uint64_t before) {
    for (;;) {
      if (before > lo_) {
        const std::size_t n = static_cast<std::size_t>(std::min(before, hi_) - lo_);
        if (const void* lf = ::memrchr(block_.data(), '\n', n))
          return lo_ + static_cast<std::uint64_t>(static_cast<const char*>(lf) - block_.data()) + 1;
      }
      if (lo_ == 0) return 0;
      hi_ = lo_;
      lo_ = hi_ - std::min<std::uint64_t>(hi_, block_.size());
      const std::size_t want = static_cast<std::size_t>(hi_ - lo_);
      const std::size_t got = read_(lo_, block_.data(), want);
      // A log cut short meanwhile reads as ending in blanks; the run checks
      // that it was not.
      std::fill(block_.begin() + static_cast<std::ptrdiff_t>(got), block_.begin() + static_cast<std::ptrdiff_t>(want),
                ' ');
      before = hi_;
    }
  }

  const ReadAt& read_;
  std::vector<char> block_;
  std::size_t first_piece_;
  std::uint64_t lo_, hi_;  // block_ holds the log's bytes [lo_, hi_)
  std::uint64_t line_end_;
  std::vector<char> piece_;
};

// The rule's reading, fed the dated lines from the last one up.
struct Reading {
  std::optional<std::int64_t> below;  // the day of the dated line below
  std::optional<std::uint64_t> cut;
  std::int64_t cut_day = 0;
  bool any_dated = false;

  void dated_line(std::uint64_t offset, DayMonth date, std::int64_t save, std::int64_t today) {
    const std::int64_t day = day_by_the_line_below(date, below, today);
    below = day;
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
  Reading settled;
  // The lines since the last one that named its month, read in each month.
  std::array<Reading, kMonths> in_month;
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
      if (!months_open) in_month.fill(settled);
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
