// The search for the cut in the run's files: the log is read from its start
// through the fast feed (save_date_feed.h) into the rule (save_date_rule.h).
// Every line before the cut goes to the day's archive when archiving; the
// rest of the block from the cut on goes to the kept copy, which then
// continues with the rest of the log.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "calendar/cal_date.h"
#include "core/log_type.h"
#include "logformat/date_scan.h"

namespace logweed {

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
  std::uint64_t offset = 0;  // log offset of the cut line
  ScannedDate date;          // its date as scanned
  CalDate save_date;         // the save date at which the cut was found
  int recalculations = 0;    // days the save date was moved to find it
};

// No line is dated on or after the save date (nothing was written since
// it, or the log ends before it): the run ends there, with the log as it
// was and these lines, each ending in a newline, saying which.
struct NoCut {
  std::string lines;
};

using SearchOutcome = std::variant<SearchResult, NoCut>;

// Runs the search; archive is null when not archiving. The cut found, or
// the reason there is none; a log with lines but no date in its type's
// format, or a read error, is thrown as ErrorStop.
SearchOutcome search_save_date(LogSource& log, const LogFamily& family, const SearchTerms& terms, DayArchive* archive,
                               KeptCopy& kept, RunDisplay& display);

}  // namespace logweed
