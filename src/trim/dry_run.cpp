#include "trim/dry_run.h"

#include "archive/launch_archiver.h"
#include "calendar/calendar.h"
#include "platform/format.h"

namespace logweed {

std::string dry_run_report(const Settings& settings, const DryRunFigures& f) {
  using platform::format;
  const CalDate& save = f.found.save_date;
  const char* month_name = save.month >= 1 && save.month <= 12 ? month_names[static_cast<std::size_t>(save.month - 1)] : "???";
  const std::string date = format("%d %s %d", save.day, month_name, save.year);
  std::string out = format("Dry run: %s would be trimmed; no file was changed.\n", settings.log_file_name.c_str());
  out += format("Save date: %s, found at byte %llu after %d recalculation%s.\n", date.c_str(),
                static_cast<unsigned long long>(f.found.offset), f.found.recalculations,
                f.found.recalculations == 1 ? "" : "s");
  out += format("Log size: %lld bytes.\n", static_cast<long long>(f.counts.starting_size));
  out += format("Would keep: %lld lines, %lld bytes.\n", static_cast<long long>(f.counts.lines_kept),
                static_cast<long long>(f.counts.trimmed_size));
  out += format("Would mask away: %lld lines, %lld bytes.\n", static_cast<long long>(f.counts.lines_masked),
                static_cast<long long>(f.counts.bytes_masked));
  if (f.archive_kept) {
    out += format("Would archive: %lld lines, %llu bytes into %s.\n", f.lines_before,
                  static_cast<unsigned long long>(f.archive_bytes), settings.archive_name.c_str());
    out += format("Would run: %s\n", archiver_command_text(settings).c_str());
  } else if (settings.archiving) {
    out += "Would archive: nothing (no line stands before the save date); no archiver would run.\n";
  } else {
    out += format("Would remove: %lld lines (archiving not asked for).\n", f.lines_before);
  }
  out += format("Would save: %lld bytes.\n", static_cast<long long>(f.counts.bytes_saved));
  return out;
}

}  // namespace logweed
