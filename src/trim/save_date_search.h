// The search for the first entry dated on the save date, on the run's
// files: the log read through the fast feed (save_date_feed.h) into the
// rule (save_date_rule.h), the rule's decisions carried out on the archive
// file, the new log and the screen.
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
