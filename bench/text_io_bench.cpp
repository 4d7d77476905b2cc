// The line reader over a log in the page cache.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench_text.h"
#include "platform/in_file.h"
#include "text/line_form.h"
#include "text/line_walker.h"

namespace logweed {

namespace {

// A buffer of lines at a time, checked for plain lines and counted
// in the same pass: what the copy does between two lines a mask drops.
void BM_InFileNextLinesClean(benchmark::State& state) {
  const std::string& path = bench::binkley_log_file();
  std::size_t bytes = 0;
  for (auto _ : state) {
    platform::InFile in;
    if (!in.open(path)) state.SkipWithError("the log cannot be opened");
    std::string_view block;
    std::size_t lines = 0;
    while (in.next_lines(block)) {
      std::size_t counted = 0;
      benchmark::DoNotOptimize(text::find_irregular(block, 0, counted));
      lines += counted;
    }
    benchmark::DoNotOptimize(lines);
    bytes += in.position();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_InFileNextLinesClean)->Unit(benchmark::kMillisecond);

// Line by line with the line-end check, as the search goes through a
// buffer of lines.
void BM_LineWalker(benchmark::State& state) {
  const std::string& text = bench::binkley_log();
  std::size_t lines = 0;
  for (auto _ : state) {
    std::size_t plain_lines = 0;
    lines = 0;
    // Buffers of lines as the reader hands them out.
    for (std::size_t from = 0; from < text.size();) {
      std::size_t to = std::min(text.size(), from + (256u << 10));
      to = text.rfind('\n', to - 1) + 1;
      text::LineWalker walk(std::string_view(text).substr(from, to - from));
      std::size_t begin = 0, end = 0;
      bool plain = false;
      while (walk.next(begin, end, plain)) {
        plain_lines += plain;
        ++lines;
      }
      from = to;
    }
    benchmark::DoNotOptimize(plain_lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LineWalker)->Unit(benchmark::kMillisecond);

// The line-end check alone, in memory.
void BM_FindIrregular(benchmark::State& state) {
  const std::string& text = bench::binkley_log();
  for (auto _ : state) benchmark::DoNotOptimize(text::find_irregular(text, 0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FindIrregular)->Unit(benchmark::kMillisecond);

// The text form of every line (what a line that is not plain costs).
void BM_LineBody(benchmark::State& state) {
  const auto& lines = bench::lines_of("BK");
  std::size_t bytes = 0;
  for (const auto& l : lines) bytes += l.size();
  std::string scratch;
  for (auto _ : state) {
    for (const auto& l : lines) {
      bool has_lf = false;
      benchmark::DoNotOptimize(text::line_body(l, scratch, has_lf));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_LineBody)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace logweed
