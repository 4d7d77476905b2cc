// The search for the cut on the run's files: the log read from its start
// through the fast feed (save_date_feed.h) into the rule (save_date_rule.h).
// Every line before the cut goes into the day's archive when archiving; the
// cut's piece of lines from the cut on goes to the kept copy, which the copy
// of the rest of the log then goes on with.
#pragma once

#include <cstdint>

#include "calendar/cal_date.h"
#include "core/log_type.h"
#include "trim/date_scan.h"

class DayArchive;
class KeptCopy;
class LogSource;
class RunDisplay;
struct LogFamily;

struct SearchTerms {
  LogType log_type = LogType::DB;
  CalDate save_date;
  CalDate today;
  int days_to_keep = 0;
};

struct SearchResult {
  std::uint64_t offset = 0;  // where the cut line begins in the log
  ScannedDate date;          // its date as scanned
  CalDate save_date;         // the save date the cut was found under
  int recalculations = 0;    // days the save date was moved for it
};

// Searches; archive is null when not archiving. The two stops (nothing
// written since the save date, or the log ends before it) are thrown as a
// TrimStop; a log that holds lines but no date of its type's form, and a
// log that cannot be read, as an ErrorStop.
SearchResult search_save_date(LogSource& log, const LogFamily& family, const SearchTerms& terms, DayArchive* archive,
                              KeptCopy& kept, RunDisplay& display);
