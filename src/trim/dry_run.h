// A dry run: the search and the copy only count bytes without writing, and
// a report says what a real run would do.
#pragma once

#include <cstdint>
#include <string>

#include "core/counters.h"
#include "core/settings.h"
#include "trim/save_date_search.h"

namespace logweed {

struct DryRunFigures {
  SearchResult found;
  RunCounters counts;
  bool archive_kept = false;        // the archive would hold lines and the archiver would run
  std::uint64_t archive_bytes = 0;  // bytes this run would add to it
  long long lines_before = 0;       // lines before the cut
};

// The report text.
std::string dry_run_report(const Settings& settings, const DryRunFigures& figures);

}  // namespace logweed
