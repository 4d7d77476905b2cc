// Input for the microbenchmarks: a BinkleyTerm log (genlog's, when
// LOGWEED_BENCH_LOG names one, else similar lines generated here), the
// same lines in the other log formats, and the mask lists of bench/masks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace logweed::bench {

// About 32 MiB of CR LF lines in the BinkleyTerm form.
const std::string& binkley_log();
// The same text in a file (written once per run, so it is in the page cache).
const std::string& binkley_log_file();
// The log's lines in a log form: "BK", "DB", "FD" or "EZ" (the dated ones
// of the header forms: one header a day, the other lines undated).
const std::vector<std::string>& lines_of(std::string_view form);
// The mask file bench/masks/NAME.
std::string mask_file(std::string_view name);

}  // namespace logweed::bench
