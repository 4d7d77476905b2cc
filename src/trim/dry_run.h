// A dry run: the search and the copy are counted, not written, and what a
// real run would do is reported.
#pragma once

#include <cstdint>
#include <string>

#include "core/counters.h"
#include "core/settings.h"
#include "trim/save_date_search.h"

struct DryRunFigures {
  SearchResult found;
  RunCounters counts;
  bool archive_kept = false;         // the archive would hold lines and the archiver would run
  std::uint64_t archive_bytes = 0;   // what this run would add to it
  long long lines_before = 0;        // the lines before the cut
};

// The report's text.
std::string dry_run_report(const Settings& settings, const DryRunFigures& figures);
