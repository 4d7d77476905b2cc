// What a run counts, for the screen, the entries and the dry run's report.
#pragma once

#include <cstdint>

// Byte counts; 64-bit so a log over 2 GiB is measured correctly.
struct RunCounters {
  std::int64_t starting_size = 0;
  std::int64_t trimmed_size = 0;
  std::int64_t bytes_saved = 0;
  std::int64_t bytes_masked = 0;
  std::int64_t lines_kept = 0;
  std::int64_t lines_masked = 0;
};
