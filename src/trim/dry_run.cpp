#include "trim/dry_run.h"

#include <cstdio>
#include <string>

#include "archive/launch_archiver.h"
#include "calendar/calendar.h"
#include "platform/format.h"
#include "platform/terminal.h"
#include "screen/toolkit.h"
#include "trim/run_state.h"
#include "trim/save_date_search.h"

namespace {

// Lines before the found entry: what the archive would hold.
long long lines_before(RunState& run, std::uint64_t offset) {
  run.log_file.resume();
  if (!run.log_file.seek(0)) return 0;
  long long n = 0;
  std::string_view raw;
  while (run.log_file.position() < offset && run.log_file.next_line(raw)) ++n;
  return n;
}

// The archiver's command line, word for word as the real run would start it.
std::string archiver_command(const RunState& run) {
  std::string cmd;
  for (const std::string& word : archiver_arguments(run.archiver_path, run.archiver_options, run.archive_name)) {
    if (!cmd.empty()) cmd += ' ';
    cmd += word;
  }
  return cmd;
}

}  // namespace

std::string dry_run_report(const RunState& run, const SearchResult& found, long long archived) {
  using platform::format;
  const int month = run.save_date.month;
  const char* month_name = month >= 1 && month <= 12 ? month_names[static_cast<std::size_t>(month - 1)] : "???";
  const std::string date = format("%d %s %d", run.save_date.day, month_name, run.save_date.year);
  std::string out = format("Dry run: %s would be trimmed; no file was changed.\n", run.log_file_name.c_str());
  out += format("Save date: %s, found at byte %llu after %d recalculation%s.\n", date.c_str(),
                static_cast<unsigned long long>(found.offset), found.recalculations,
                found.recalculations == 1 ? "" : "s");
  out += format("Log size: %lld bytes.\n", static_cast<long long>(run.starting_size));
  out += format("Would keep: %lld lines, %lld bytes.\n", static_cast<long long>(run.lines_kept),
                static_cast<long long>(run.trimmed_size));
  out += format("Would mask away: %lld lines, %lld bytes.\n", static_cast<long long>(run.lines_masked),
                static_cast<long long>(run.bytes_masked));
  if (run.archiving) {
    out += format("Would archive: %lld lines, %llu bytes into %s.\n", archived,
                  static_cast<unsigned long long>(run.archive_file.bytes_written()), run.archive_name.c_str());
    out += format("Would run: %s\n", archiver_command(run).c_str());
  } else if (!run.archive_name.empty()) {
    out += "Would archive: nothing (no line stands before the save date); no archiver would run.\n";
  } else {
    out += format("Would remove: %lld lines (archiving not asked for).\n", archived);
  }
  out += format("Would save: %lld bytes.\n", static_cast<long long>(run.bytes_saved));
  return out;
}

int report_dry_run(RunState& run, const SearchResult& found, const MaskMatcher&) {
  const std::string out = dry_run_report(run, found, lines_before(run, found.offset));
  // The report goes below the display, on a terminal left as usual.
  toolkit_shutdown(run.screen);
  std::fflush(stdout);
  platform::write_to_stdout(out);
  return 0;
}
