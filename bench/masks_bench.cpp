// The mask filter with 10 and 100 masks, over the text of a log.
#include <benchmark/benchmark.h>

#include "bench_text.h"
#include "trim/masks.h"

namespace {

// Through a whole buffer of lines, as the copy goes: find a mask, go on
// behind the line that holds it.
void BM_MaskFind(benchmark::State& state, const char* list) {
  const MaskMatcher masks(bench::masks(list));
  const std::string_view text = bench::binkley_log();
  std::size_t dropped = 0;
  for (auto _ : state) {
    dropped = 0;
    for (std::size_t pos = 0;;) {
      const std::size_t at = masks.find(text, pos);
      if (at == std::string_view::npos) break;
      ++dropped;
      pos = text.find('\n', at) + 1;
    }
    benchmark::DoNotOptimize(dropped);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["dropped"] = static_cast<double>(dropped);
}
BENCHMARK_CAPTURE(BM_MaskFind, ten, "ten.msk")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MaskFind, hundred, "hundred.msk")->Unit(benchmark::kMillisecond);

// A line at a time.
void BM_MaskMatchesLine(benchmark::State& state, const char* list) {
  const MaskMatcher masks(bench::masks(list));
  const auto& lines = bench::lines_of("BK");
  std::size_t bytes = 0;
  for (const auto& l : lines) bytes += l.size();
  for (auto _ : state) {
    std::size_t dropped = 0;
    for (const auto& l : lines) dropped += masks.matches(std::string_view(l).substr(0, l.size() - 2));
    benchmark::DoNotOptimize(dropped);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK_CAPTURE(BM_MaskMatchesLine, ten, "ten.msk")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MaskMatchesLine, hundred, "hundred.msk")->Unit(benchmark::kMillisecond);

}  // namespace
