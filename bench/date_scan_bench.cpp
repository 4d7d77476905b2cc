// The four date scanners, one line per call; bytes are the line lengths.
#include <benchmark/benchmark.h>

#include "bench_text.h"
#include "logformat/date_scan.h"

namespace logweed {

namespace {

// Includes the line ends, so the byte rate also counts the CR LF that the scanners are not given.
std::size_t total(const std::vector<std::string>& lines) {
  std::size_t n = 0;
  for (const auto& l : lines) n += l.size();
  return n;
}

void run_scanner(benchmark::State& state, ScanFn scan, const char* form) {
  // Fetched ahead of the loop, so converting the log is not timed.
  const auto& lines = bench::lines_of(form);
  // One date serves all lines and iterations, so what a header line sets is still there for the
  // undated lines after it.
  ScannedDate date;
  for (auto _ : state) {
    // The scanners get the line without its CR LF.
    for (const auto& l : lines) benchmark::DoNotOptimize(scan(std::string_view(l).substr(0, l.size() - 2), date));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total(lines)));
  // The rate counts blank and header lines too.
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * lines.size()), benchmark::Counter::kIsRate);
}

void BM_ScanDbridge(benchmark::State& state) { run_scanner(state, scan_dbridge, "DB"); }
void BM_ScanFrontdoor(benchmark::State& state) { run_scanner(state, scan_frontdoor, "FD"); }
void BM_ScanBinkley(benchmark::State& state) { run_scanner(state, scan_binkley, "BK"); }
void BM_ScanEzycom(benchmark::State& state) { run_scanner(state, scan_ezycom, "EZ"); }
BENCHMARK(BM_ScanDbridge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFrontdoor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanBinkley)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanEzycom)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace logweed
