// The mask matcher with 10 and 100 masks over log text.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "bench_text.h"
#include "text/masks.h"

namespace logweed {

namespace {

// Pieces from all over the text, as the program takes them from the log
// to lay its masks out by.
std::string sample_of(std::string_view text) {
  constexpr std::size_t kPieces = 16, kPieceBytes = std::size_t{8} * 1024;
  if (text.size() <= kPieces * kPieceBytes) return std::string(text);
  std::string sample;
  for (std::size_t k = 0; k < kPieces; ++k)
    sample += text.substr((text.size() - kPieceBytes) * k / (kPieces - 1), kPieceBytes);
  return sample;
}

// The matcher as a run builds it: on the log's pieces; or by the masks'
// beginnings, as without a sample.
text::MaskMatcher matcher(const char* list, bool tuned) {
  return tuned ? text::MaskMatcher::of_file(bench::mask_file(list), sample_of(bench::binkley_log()))
               : text::MaskMatcher::of_file(bench::mask_file(list));
}

// Through a whole buffer of lines, as the copy goes: find a mask, go on
// behind the line that holds it.
void BM_MaskFind(benchmark::State& state, const char* list, bool tuned) {
  const text::MaskMatcher masks = matcher(list, tuned);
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
BENCHMARK_CAPTURE(BM_MaskFind, ten, "ten.msk", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MaskFind, hundred, "hundred.msk", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MaskFind, ten_by_beginnings, "ten.msk", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MaskFind, hundred_by_beginnings, "hundred.msk", false)->Unit(benchmark::kMillisecond);

// A line at a time.
void BM_MaskMatchesLine(benchmark::State& state, const char* list) {
  const text::MaskMatcher masks = matcher(list, true);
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

// Laying the masks out on the sample: paid once a run.
void BM_MaskLayout(benchmark::State& state, const char* list) {
  const std::string masks = bench::mask_file(list);
  const std::string sample = sample_of(bench::binkley_log());
  for (auto _ : state) benchmark::DoNotOptimize(text::MaskMatcher::of_file(masks, sample).count());
}
BENCHMARK_CAPTURE(BM_MaskLayout, ten, "ten.msk")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MaskLayout, hundred, "hundred.msk")->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace logweed
