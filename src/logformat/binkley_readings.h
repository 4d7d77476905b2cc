// Two readings of a BinkleyTerm-family log by offset, for the search that
// reads it in log order (save_date_search.h): a guess of its first dated
// line's day from a few of its lines, and the exact reading from its last
// line up, for when the reading in log order does not hold. Both read the
// log through a function, so they do no I/O of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "logformat/date_scan.h"
#include "logformat/lines_from_the_end.h"

namespace logweed {

// A bound for the first dated line's day (ForwardYears): the lines found at
// a few places, evenly spread over the log's bytes and then between those
// that lie more than six weeks apart (a few dozen for a log of years), read
// as the rule reads lines that stand one below the other, and the bound
// the rule gives a line above them all. For a log in order whose lines the
// places fall among closely enough, the first line's day is the latest on
// or before it; tomorrow when no place holds a dated line.
std::int64_t guess_first_bound(ScanFn scan, const ReadAt& read, std::uint64_t size, std::int64_t today);

// The rule's reading of the log's bytes [0, end).
struct YearsReading {
  std::optional<std::uint64_t> cut;  // the first line dated from the save date to today
  std::int64_t cut_day = 0;          // its day
  bool any_dated = false;
  ScannedDate last;  // the date the lines leave scanned, as a reading from the top would
};

// Reads the log from its last line up, a block of block_size bytes at a
// time, each line dated by its first first_piece bytes (as a reader that
// hands a longer line out in pieces dates it). A line that gives a day but
// no month has the month of the nearest line above it that names one, which
// this reading meets only later: until then such lines are read in every
// month at once.
YearsReading read_years_from_the_end(ScanFn scan, const ReadAt& read, std::uint64_t end, std::int64_t save,
                                     std::int64_t today, std::size_t block_size, std::size_t first_piece);

}  // namespace logweed
