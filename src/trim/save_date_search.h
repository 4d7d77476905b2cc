// The search for the cut in the run's files: the log is read from its start
// through the fast feed (save_date_feed.h) into the rule (save_date_rule.h).
// Every line before the cut goes to the day's archive when archiving; the
// rest of the block from the cut on goes to the kept copy, which then
// continues with the rest of the log.
//
// A BinkleyTerm-family log's years follow from the lines below each line,
// which the search has not read when it passes a line. So it reads the
// years in log order from a guess (ForwardYears, guess_first_bound): right
// for a log in order, whatever its years, and checked on every line the
// copy reads after the cut. When the check fails, the log is read exactly
// from its last line up, and the lines from the exact cut on are archived
// and copied anew. A clock ahead's lines among the days are read in log
// order; a stray far out of order that turns the year costs that second
// reading.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "calendar/cal_date.h"
#include "core/log_type.h"
#include "logformat/date_scan.h"

namespace logweed {

class DayArchive;
class ForwardYears;
class KeptCopy;
class LogSource;
class RunDisplay;
class SaveDateFeed;
class SaveDateRule;
struct LinePiece;
struct LogFamily;
struct YearsReading;

struct SearchTerms {
  LogType log_type = LogType::DB;
  CalDate save_date;
  CalDate today;
  int days_to_keep = 0;
  // A dry run leaves the log's pages in the page cache; a trim drops them
  // behind the reading, as the log is replaced.
  bool dry_run = false;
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

class SaveDateSearch {
 public:
  // archive is null when not archiving.
  SaveDateSearch(LogSource& log, const LogFamily& family, const SearchTerms& terms, DayArchive* archive, KeptCopy& kept,
                 RunDisplay& display);
  SaveDateSearch(const SaveDateSearch&) = delete;
  SaveDateSearch& operator=(const SaveDateSearch&) = delete;
  ~SaveDateSearch();

  // Reads the log from its start to the cut. The cut found, or the reason
  // there is none; a log with lines but no date in its type's format, or a
  // read error, is thrown as ErrorStop.
  SearchOutcome search();

  // The copy passes every piece of the log it reads after the cut.
  void check(const LinePiece& piece);

  // After the copy, when the cut found does not stand: the outcome read
  // exactly. copy_again: the kept copy begins anew at the new cut (its
  // first block is copied) and goes on with the rest of the log; else the
  // cut is the one copied and only its date was put right, or there is no
  // cut. Nothing when the cut stands as found.
  struct Reread {
    SearchOutcome outcome;
    bool copy_again = false;
  };
  std::optional<Reread> settle();

 private:
  void start_reading();
  void show(const ScannedDate& date);
  SearchOutcome ending_without_cut();
  SearchOutcome cut_at(const YearsReading& exact, std::uint64_t archived);
  YearsReading read_exactly(std::uint64_t end);

  LogSource& log_;
  const LogFamily& family_;
  const SearchTerms terms_;
  DayArchive* const archive_;
  KeptCopy& kept_;
  RunDisplay& display_;
  std::unique_ptr<SaveDateRule> rule_;
  std::unique_ptr<SaveDateFeed> feed_;
  std::unique_ptr<ForwardYears> years_;  // the years in log order, while they are checked
  std::optional<ScannedDate> shown_;
  std::optional<SearchResult> found_;
};

}  // namespace logweed
