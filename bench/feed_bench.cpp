// The save-date search's dating of a log's lines: the fast feed over a
// BinkleyTerm log in buffers as the reader hands them out, with no line
// the cut (the save date after the log's last day), as the search reads
// the part of a log before the cut and the copy checks the part after it.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench_text.h"
#include "calendar/cal_date.h"
#include "logformat/log_family.h"
#include "logformat/save_date_feed.h"
#include "logformat/save_date_rule.h"

namespace logweed {

namespace {

void BM_SaveDateFeedBinkley(benchmark::State& state) {
  const std::string& text = bench::binkley_log();
  const CalDate today{31, 12, 2026};
  std::size_t shown = 0;
  for (auto _ : state) {
    SaveDateRule rule(family_for(LogType::BK), today, today);
    SaveDateFeed feed(rule, [&shown](const ScannedDate&) { ++shown; });
    for (std::size_t from = 0; from < text.size();) {
      std::size_t to = std::min(text.size(), from + (256u << 10));
      to = text.rfind('\n', to - 1) + 1;
      benchmark::DoNotOptimize(feed.feed(std::string_view(text).substr(from, to - from)));
      from = to;
    }
  }
  benchmark::DoNotOptimize(shown);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SaveDateFeedBinkley)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace logweed
