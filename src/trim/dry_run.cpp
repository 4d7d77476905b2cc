#include "trim/dry_run.h"

#include <cstdio>
#include <string>
#include <unistd.h>

#include "archive/launch_archiver.h"
#include "calendar/calendar.h"
#include "main/run_state.h"
#include "platform/terminal.h"
#include "screen/toolkit.h"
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

int report_dry_run(RunState& run, const SearchResult& found, const MaskMatcher&) {
  char date[32];
  std::snprintf(date, sizeof date, "%d %s %d", run.save_date.day, month_names[static_cast<std::size_t>(run.save_date.month - 1)],
                run.save_date.year);
  std::string out;
  char line[512];
  auto add = [&](int n) { out.append(line, static_cast<std::size_t>(n > 0 ? n : 0)); };
  add(std::snprintf(line, sizeof line, "Dry run: %s would be trimmed; no file was changed.\n",
                    run.log_file_name.c_str()));
  add(std::snprintf(line, sizeof line, "Save date: %s, found at byte %llu after %d recalculation%s.\n", date,
                    static_cast<unsigned long long>(found.offset), found.recalculations,
                    found.recalculations == 1 ? "" : "s"));
  add(std::snprintf(line, sizeof line, "Log size: %lld bytes.\n", static_cast<long long>(run.starting_size)));
  add(std::snprintf(line, sizeof line, "Would keep: %lld lines, %lld bytes.\n", static_cast<long long>(run.lines_kept),
                    static_cast<long long>(run.trimmed_size)));
  add(std::snprintf(line, sizeof line, "Would mask away: %lld lines, %lld bytes.\n",
                    static_cast<long long>(run.lines_masked), static_cast<long long>(run.bytes_masked)));
  const long long archived = lines_before(run, found.offset);
  if (run.archiving) {
    add(std::snprintf(line, sizeof line, "Would archive: %lld lines, %llu bytes into %s.\n", archived,
                      static_cast<unsigned long long>(run.archive_file.bytes_written()), run.archive_name.c_str()));
    add(std::snprintf(line, sizeof line, "Would run: %s\n", archiver_command(run).c_str()));
  } else if (!run.archive_name.empty()) {
    add(std::snprintf(line, sizeof line, "Would archive: nothing (no line stands before the save date); no archiver would run.\n"));
  } else {
    add(std::snprintf(line, sizeof line, "Would remove: %lld lines (archiving not asked for).\n", archived));
  }
  add(std::snprintf(line, sizeof line, "Would save: %lld bytes.\n", static_cast<long long>(run.bytes_saved)));
  // The report goes below the display, on a terminal left as usual.
  toolkit_shutdown(run.screen);
  std::fflush(stdout);
  platform::write_all(STDOUT_FILENO, out);
  return 0;
}
