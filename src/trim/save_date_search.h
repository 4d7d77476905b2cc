// The search for the first entry dated on the save date.
//
// The log is read once, however many times the save date has to be moved:
// the first pass notes where each date first appears behind the first fully
// dated line, so that a later pass (which would read the same lines with the
// same dates) only needs the lines before that one again, whose dates may
// lean on the date carried over from the end of the previous pass.
#pragma once

#include <cstdint>

#include "trim/date_scan.h"

struct RunState;
struct LogFamily;
class MaskMatcher;

struct SearchResult {
  std::uint64_t offset = 0;  // where the found entry starts in the log
  ScannedDate date;          // its date as scanned
  int recalculations = 0;
  std::uint64_t copy_from = 0;  // where the copy of the kept part goes on
};

// Searches; at the end the archive file (when archiving) holds exactly the
// lines before the found entry, and the new log the kept lines from the
// entry up to copy_from (none when copy_from is the entry itself). The two
// stops (the log was not written to since the save date, or ends before it)
// are thrown as a TrimStop, a file that cannot be read as an ErrorStop.
SearchResult search_save_date(RunState& run, const LogFamily& family, const MaskMatcher& masks);
