#include "trim/trim_run.h"

#include <cstdio>

#include "annotate/entries.h"
#include "archive/launch_archiver.h"
#include "core/error_detail.h"
#include "core/errors.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/signals.h"
#include "screen/status_screen.h"
#include "screen/toolkit.h"
#include "trim/dry_run.h"
#include "trim/log_family.h"
#include "trim/masks.h"
#include "trim/run_state.h"
#include "trim/save_date_search.h"
#include "trim/work_files.h"

namespace {

constexpr unsigned char kBlinkingText = 0x9F;
constexpr unsigned char kValueText = 0x1F;

// The live counter follows the copy at the display's pace, not per line:
// it is asked once per buffer of lines.
struct LiveCounter {
  bool on = false;
  std::int64_t last_ms = 0;

  void tick(RunState& run) {
    if (!on) return;
    const std::int64_t now = platform::monotonic_ms();
    if (now - last_ms < 33) return;
    last_ms = now;
    put_field(run.screen, Field::TrimmedSize, "%lld bytes    ",
              static_cast<long long>(run.new_log_tmp.bytes_written()));
  }
};

// Copies the found entry and everything behind it through the masks, while
// the found date flashes: "Writing log file ..." and the live counter show
// once the flash is over, but the copy need not wait for it.
void copy_kept_part(RunState& run, const MaskMatcher& masks, std::uint64_t from, FieldFlash& flash) {
  run.log_file.resume();
  if (!run.log_file.seek(from)) stop_with_error(kErrLogOpen, file_detail(run.log_file_name, errno));
  LiveCounter counter{run.live_counter && run.screen.terminal};
  bool writing_shown = false;
  const auto show_writing = [&run, &counter, &writing_shown] {
    show_status(run.screen, "Writing log file ...");
    if (counter.on) put_field(run.screen, Field::TrimmedSize, "%lld bytes    ", static_cast<long long>(run.new_log_tmp.bytes_written()));
    writing_shown = true;
  };
  if (!flash.running) show_writing();
  copy_to_end_of_log(run, masks, [&] {
    if (writing_shown) {
      counter.tick(run);
    } else if (!flash_advance(run.screen, flash)) {
      show_writing();
    }
    // The old log is read for the last time here and goes when the new one
    // takes its place: its cached pages are let go of on the way, while the
    // disk still writes, instead of at the end.
    if (!run.dry_run) run.log_file.forget_behind();
  });
  if (!writing_shown) {
    flash_finish(run.screen, flash);
    show_writing();
  }
}

// The program's own entries of the start (phase 1) or end (phase 0) of the run.
void write_entries(RunState& run, int phase) {
  const EntryStyle style{run.screen.time_separator, run.dbridge_hundredths};
  annotate_run(run, run, run.screen.desqview_present, style, run.entries_tmp, run.line_end, phase);
}

void drop_archive(RunState& run) {
  if (!run.dry_run) platform::cancel_undo_at_stop();
  run.archive_file.abandon();
  if (!run.dry_run) platform::remove_file(run.archive_name);
  run.archiving = false;
}

}  // namespace

int trim_log(RunState& run, const LogFamily& family) {
  Toolkit& tk = run.screen;
  open_work_files(run);
  MaskMatcher masks;
  if (run.masking != MaskingMode::Disabled) load_masks(run, masks);
  cursor_hide(tk);
  draw_status_screen(run.screen, run, run.starting_size);
  write_entries(run, 1);

  set_window_attr(tk, kBlinkingText);
  show_status(run.screen, "Searching for save date ...");
  set_window_attr(tk, kValueText);
  const SearchResult found = search_save_date(run, family, masks);
  show_search(run.screen, family.found_at(found.date));
  FieldFlash flash;
  flash_begin(run.screen, flash, Field::RecalcDate, family.flash_date(run.save_date));
  copy_kept_part(run, masks, found.copy_from, flash);

  clear_field(run.screen, Field::TrimmedSize);
  check_work_file(run, run.new_log_tmp.flush());
  run.trimmed_size = static_cast<std::int64_t>(run.new_log_tmp.bytes_written());
  put_field(run.screen, Field::TrimmedSize, family.trimmed_size_blanks ? "%lld bytes    " : "%lld bytes",
            static_cast<long long>(run.trimmed_size));
  run.bytes_saved = run.starting_size - run.trimmed_size;
  write_entries(run, 0);
  clear_field(run.screen, Field::Gain);
  // An archive that holds lines is kept, even when the log came out as long
  // as before (the line end given to a last line that had none can make up
  // for what went).
  if (run.archiving && run.archive_file.bytes_written() == 0) drop_archive(run);
  if (run.bytes_saved != 0) {
    window_printf(tk, "%lld bytes", static_cast<long long>(run.bytes_saved));
  } else {
    window_write(tk, "Served no purpose");
  }
  if (run.dry_run) return report_dry_run(run, found, masks);
  show_status(run.screen, "All files closed.");
  finish_log(run, masks);
  if (run.archiving) return launch_archiver(run.screen, run);
  return 0;
}
