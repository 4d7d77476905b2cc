#include "trim/replace_log.h"

#include <cerrno>
#include <string>

#include "core/error_detail.h"
#include "core/errors.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/fs.h"
#include "platform/out_file.h"
#include "platform/replace_file.h"
#include "platform/signals.h"
#include "trim/day_archive.h"
#include "trim/kept_copy.h"
#include "trim/log_reading.h"
#include "trim/log_source.h"
#include "trim/work_file.h"

namespace {

// The work-file slot of the copy made beside a log on another file system.
constexpr int kBesideSlot = 2;
constexpr int kNewLogSlot = 0;

// Throws error 11 for the work file that failed, with its reason.
void check(bool ok, const std::string& name, const platform::OutFile& file) {
  if (!ok) stop_with_error(kErrWorkFileWrite, file_detail(name, file.error()));
}

void check_new_log(const Replacement& r, bool ok) {
  // Once renamed, the new log is the log.
  const std::string& name = r.kept.new_log().name();
  check(ok, name.empty() ? r.log.name() : name, r.kept.new_log().out());
}

// Lines a mailer appended to the log while the run worked belong to the
// kept part: read on from where the copy met the end.
void carry_appended_lines(const Replacement& r) {
  read_lines_to_end(r.log.file(), [&r](std::string_view lines) {
    r.kept.copy(lines);
    return true;
  });
  r.log.check_read();
}

bool log_has_grown(LogSource& log) {
  const auto size = platform::file_length(log.file().fd());
  return size && *size > log.file().position();
}

void append_entries(const Replacement& r) {
  platform::OutFile& entries = r.entries.out();
  check(entries.flush(), r.entries.name(), entries);
  check_new_log(r, platform::write_contents_of(entries.fd(), r.kept.new_log().out()));
}

// The file the log's name stands for: a symbolic link is followed, so that
// the log is replaced at its target and the link stays.
platform::ReplaceTarget resolve_log(const LogSource& log) {
  platform::ReplaceTarget target;
  int error = 0;
  if (!platform::resolve_target(log.name(), target, error))
    stop_with_error(kErrWorkFileWrite, file_detail(log.name(), error));
  return target;
}

// The new log takes the log's name in one rename. It is locked first, so
// that a run waiting for the log waits on for this one's end.
void rename_into_place(const Replacement& r, const platform::ReplaceTarget& target) {
  platform::FileLock& new_lock = r.new_log_lock;
  WorkFile& new_log = r.kept.new_log();
  if (new_lock.acquire(new_log.out().fd(), 0) != platform::LockOutcome::Locked)
    stop_with_error(kErrWorkFileWrite, "lock on " + file_detail(new_log.name(), errno));
  const platform::ReplaceOutcome placed = platform::put_in_place({
      .new_file = new_log.out(),
      .new_name = new_log.name(),
      .target = target,
      .lock = new_lock,
      .temp_counter = r.names.counter,
      .new_slot = kNewLogSlot,
      .beside_slot = kBesideSlot,
      .still_the_target = [&r, &target] { return r.log.still_named(target.path); },
      // From the rename on, the archive's lines are no longer the log's: it
      // stays as it is, whatever ends the run.
      .on_renamed = [&r] {
        if (r.archive) r.archive->keep();
      },
  });
  if (placed.step == platform::ReplaceStep::Refused)
    stop_with_error(kErrWorkFileWrite, file_in_directory(r.log.name()) +
                                           ": renamed, replaced or cut short by another program during the run");
  if (!placed.done()) stop_with_error(kErrWorkFileWrite, file_detail(placed.path, placed.error));
  // Copied beside the log, the new file stays where it was, to be removed.
  if (!placed.copied_beside) new_log.renamed();
}

// Waits, a little at most, until the new log ends with a line end: a writer
// may be between the pieces of a line there, and a line carried over must
// not land in the middle of it.
void wait_for_a_line_end(int fd) {
  constexpr int kPollMs = 1, kMostMs = 200;
  for (int waited = 0; waited < kMostMs; waited += kPollMs) {
    const auto last = platform::last_byte(fd);
    if (!last || *last == '\n') return;
    platform::sleep_ms(kPollMs);
  }
}

// A writer that opened the old log by name in the instant before the rename
// writes its line into the old file: what comes there is carried over to
// the end of the new log, in order of arrival, until the old file has been
// quiet for a moment. The new log is synced then (the lines of the last
// look before the rename with it), and the directory that took the rename.
void carry_over_after_rename(const Replacement& r, const platform::ReplaceTarget& target) {
  constexpr int kPollMs = 2, kQuietMs = 100, kMostMs = 3000;
  platform::OutFile& out = r.kept.new_log().out();
  {
    const platform::HeldStopSignals held;
    // The new log's own descriptor, or (copied beside the log) a new one.
    const bool open = out.is_open() ? out.flush() && platform::set_append(out.fd()) : out.open_append(target.path);
    if (open) {
      auto size = platform::file_length(r.log.file().fd());
      for (int quiet = 0, waited = 0; quiet < kQuietMs && waited < kMostMs;) {
        const auto now = platform::file_length(r.log.file().fd());
        if (now == size && !log_has_grown(r.log)) {
          platform::sleep_ms(kPollMs);
          quiet += kPollMs;
          waited += kPollMs;
          continue;
        }
        size = now;
        quiet = 0;
        carry_appended_lines(r);
        wait_for_a_line_end(out.fd());
        check(out.flush(), r.log.name(), out);
      }
    }
    if (out.is_open()) {
      check(out.sync(), r.log.name(), out);
      check(out.close(), r.log.name(), out);
    }
  }
  // The rename is what makes the new log durable; a directory that cannot
  // be synced (some file systems refuse) has still taken the rename.
  platform::sync_directory_of(target.path);
}

}  // namespace

void replace_log(const Replacement& r) {
  if (r.archive) r.archive->sync_and_close();
  platform::OutFile& out = r.kept.new_log().out();
  const platform::ReplaceTarget target = resolve_log(r.log);
  platform::take_attributes(out.fd(), target);
  // Lines a mailer appends meanwhile are carried over; the long sync of the
  // kept part comes first, and the looks for more follow it, so that the
  // last one stands right before the rename.
  carry_appended_lines(r);
  check_new_log(r, out.sync());
  for (int look = 0; look < 5 && log_has_grown(r.log); ++look) {
    carry_appended_lines(r);
    check_new_log(r, out.sync());
  }
  append_entries(r);
  const bool end_byte = r.log_type == LogType::DB;
  if (end_byte) out.put_byte(0x1A);
  check_new_log(r, out.sync());
  // The last look: what came during the syncs goes in without waiting for
  // another sync, which would let a busy writer's lines slip into the old
  // log; it is synced once the new log has the name.
  if (log_has_grown(r.log)) {
    if (end_byte) check_new_log(r, out.truncate_to(out.bytes_written() - 1));
    carry_appended_lines(r);
    if (end_byte) out.put_byte(0x1A);
    check_new_log(r, out.flush());
  }
  rename_into_place(r, target);
  carry_over_after_rename(r, target);
  r.log.file().close();
  // The entries file goes at the run's end, after the archiver, as the
  // other work files do.
  r.entries.out().abandon();
}
