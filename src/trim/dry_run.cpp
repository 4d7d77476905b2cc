/*
 * Builds the text that a dry run reports, from settings and figures worked out beforehand; it only
 * formats them and starts no archiver itself. The sizes and counts are printed as given, with no
 * check that they add up.
 */
#include "trim/dry_run.h"

#include "archive/launch_archiver.h"
#include "calendar/calendar.h"
#include "core/error_detail.h"
#include "text/compose.h"

namespace logweed {

std::string dry_run_report(const Settings& settings, const DryRunFigures& f) {
  using text::append;
  const CalDate& save = f.found.save_date;
  const char* month_name =
      save.month >= 1 && save.month <= 12 ? month_names[static_cast<std::size_t>(save.month - 1)] : "???";
  // The names go in as C strings, ending at a NUL byte as they always have,
  // and shown escaped.
  std::string out =
      text::cat("Dry run: ", shown_name(settings.log_file_name.c_str()), " would be trimmed; no file was changed.\n");
  // Only a count of 1 takes the singular; 0 gives "0 recalculations".
  append(out, "Save date: ", save.day, ' ', month_name, ' ', save.year, ", found at byte ", f.found.offset, " after ",
         f.found.recalculations, " recalculation", f.found.recalculations == 1 ? "" : "s", ".\n");
  append(out, "Log size: ", f.counts.starting_size, " bytes.\n");
  append(out, "Would keep: ", f.counts.lines_kept, " lines, ", f.counts.trimmed_size, " bytes.\n");
  append(out, "Would mask away: ", f.counts.lines_masked, " lines, ", f.counts.bytes_masked, " bytes.\n");
  // Tested before the archiving setting, which then only tells an empty archive from archiving not
  // asked for.
  if (f.archive_kept) {
    append(out, "Would archive: ", f.lines_before, " lines, ", f.archive_bytes, " bytes into ",
           settings.archive_name.c_str(), ".\n");
    append(out, "Would run: ", shown_name(archiver_command_text(settings).c_str()), '\n');
  } else if (settings.archiving) {
    out += "Would archive: nothing (no line stands before the save date); no archiver would run.\n";
  } else {
    append(out, "Would remove: ", f.lines_before, " lines (archiving not asked for).\n");
  }
  append(out, "Would save: ", f.counts.bytes_saved, " bytes.\n");
  return out;
}

}  // namespace logweed
