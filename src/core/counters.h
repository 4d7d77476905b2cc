// Run statistics for the screen, the entries and the dry-run report.
#pragma once

#include <cstdint>

namespace logweed {

// 64-bit so that logs over 2 GiB are counted correctly.
struct RunCounters {
  std::int64_t starting_size = 0;
  std::int64_t trimmed_size = 0;
  std::int64_t bytes_saved = 0;
  std::int64_t bytes_masked = 0;
  std::int64_t lines_kept = 0;
  std::int64_t lines_masked = 0;
};

}  // namespace logweed
