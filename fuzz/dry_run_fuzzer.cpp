// The dry-run report: log and archive names, archiver options and figures
// of any length and value (including an out-of-range save-date month). The
// report must contain the log and archive names in full (the log's with its
// control characters escaped, as every shown name) and nothing but the
// given values and its own fixed text.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/error_detail.h"
#include "core/settings.h"
#include "fuzz_check.h"
#include "trim/dry_run.h"

namespace logweed {

namespace {

using fuzz::check;

// Takes the next piece up to a NUL (the names hold no NUL).
std::string take(std::string_view& text) {
  const std::size_t end = text.find('\0');
  std::string piece(text.substr(0, end));
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return piece;
}

template <typename T>
T take_number(std::string_view& text) {
  T value{};
  const std::size_t n = text.size() < sizeof value ? text.size() : sizeof value;
  std::memcpy(&value, text.data(), n);
  text.remove_prefix(n);
  return value;
}

}  // namespace

}  // namespace logweed

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace logweed;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Settings run;
  DryRunFigures figures;
  const std::uint8_t flags = take_number<std::uint8_t>(text);
  figures.archive_kept = (flags & 1) != 0;
  // A day and a month of either sign.
  figures.found.save_date.day = take_number<std::int8_t>(text);    // NOLINT(bugprone-signed-char-misuse)
  figures.found.save_date.month = take_number<std::int8_t>(text);  // NOLINT(bugprone-signed-char-misuse)
  figures.found.save_date.year = take_number<std::int16_t>(text);
  figures.counts.starting_size = take_number<std::int64_t>(text);
  figures.counts.lines_kept = take_number<std::int64_t>(text);
  figures.counts.bytes_saved = take_number<std::int64_t>(text);
  figures.found.offset = take_number<std::uint64_t>(text);
  figures.found.recalculations = take_number<int>(text);
  figures.lines_before = take_number<long long>(text);
  figures.archive_bytes = take_number<std::uint64_t>(text);
  run.log_file_name = take(text);
  run.archiving = (flags & 2) != 0 || figures.archive_kept;
  if (run.archiving) run.archive_name = take(text);
  run.archiver_path = take(text);
  run.archiver_options = take(text);

  const std::string report = dry_run_report(run, figures);
  check(report.rfind("Dry run: " + shown_name(run.log_file_name) + " would be trimmed; no file was changed.\n", 0) == 0,
        "the report opens with the log's name whole, shown escaped");
  if (figures.archive_kept)
    check(report.find(" bytes into " + run.archive_name + ".\n") != std::string::npos, "the archive's name whole");
  check(!report.empty() && report.back() == '\n', "the report ends with its last line's end");
  check(report.find('\0') == std::string::npos, "nothing but the texts given: no stray bytes");
  return 0;
}
