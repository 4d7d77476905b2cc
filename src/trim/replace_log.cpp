#include "trim/replace_log.h"

#include <new>
#include <optional>
#include <string>

#include "core/error_detail.h"
#include "core/errors.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/fs.h"
#include "platform/lease.h"
#include "platform/out_file.h"
#include "platform/replace_file.h"
#include "platform/signals.h"
#include "trim/carry_over.h"
#include "trim/day_archive.h"
#include "trim/kept_copy.h"
#include "trim/log_reading.h"
#include "trim/log_source.h"
#include "trim/stop_on.h"
#include "trim/work_file.h"

namespace logweed {

namespace {

// track_work_file slots of the new log and of its copy in the log's
// directory (when the log is on another file system).
constexpr int kNewLogSlot = 0;
constexpr int kBesideSlot = 2;

using logweed::platform::Lease;
using logweed::platform::LeaseKind;
using logweed::platform::LeaseOutcome;

platform::OutFile& new_log(const Replacement& r) { return r.kept.new_log().out(); }

bool log_has_grown(const LogSource& log) {
  const auto size = platform::file_length(log.file());
  return size && *size > log.file().position();
}

// The D'Bridge 0x1A end byte must stay last: remove it before appending
// lines after the entries, and put it back afterwards.
void copy_late_lines(const Replacement& r, bool leased, const platform::Deadline& until) {
  const bool end_byte = r.log_type == LogType::DB;
  platform::OutFile& out = new_log(r);
  if (end_byte) check_new_log(r, out.truncate_to(out.bytes_written() - 1));
  copy_appended_lines(r, leased ? LastLine::Left : LastLine::Awaited, until);
  if (end_byte) out.put_byte(0x1A);
  check_new_log(r, out.flush());
}

void append_entries(const Replacement& r) {
  platform::OutFile& entries = r.entries.out();
  stop_on(entries.flush(), ErrorNumber::WorkFileWrite, r.entries.name());
  check_new_log(r, platform::write_contents_of(entries, new_log(r)));
}

// The file the log's name resolved to when it was opened: a symbolic link
// is followed, so the target is replaced and the link kept.
platform::ReplaceTarget resolve_log(const LogSource& log) { return log.replace_target(); }

// The detail for a failed rename: names the directory when the error says
// the directory refused the change.
[[noreturn]] void stop_on_rename_failure(const platform::ReplaceOutcome& placed) {
  const std::string& path = placed.error.path;
  const bool directory = placed.step == platform::ReplaceStep::Rename && placed.error.not_permitted();
  stop_on(placed.error, ErrorNumber::WorkFileWrite, directory ? platform::directory_of(path) : path);
}

// Renames the new log over the log. It is locked first, so a run waiting
// for the log's lock keeps waiting until this run exits. When the log lies
// on another file system, the copy made beside it takes over the new
// log's descriptor and the write lease before its rename.
void rename_into_place(const Replacement& r, const platform::ReplaceTarget& target, Lease& new_lease) {
  WorkFile& file = r.kept.new_log();
  platform::FileLock& new_lock = r.new_log_lock;
  stop_on(new_lock.acquire(file.out(), 0), ErrorNumber::WorkFileWrite, file.name(), "lock on ");
  const platform::ReplaceOutcome placed = platform::put_in_place({
      .new_file = file.out(),
      .new_directory = r.names.here,
      .new_name = file.name(),
      .target_directory = r.log.directory(),
      .target_name = r.log.entry(),
      .target = target,
      .lock = new_lock,
      .lease = &new_lease,
      .temp_counter = r.names.counter,
      .new_slot = kNewLogSlot,
      .beside_slot = kBesideSlot,
      .still_the_target = [&r] { return r.log.still_named(); },
      // From the rename on, the archived lines are no longer in the log:
      // commit the archive, whatever ends the run.
      .on_renamed =
          [&r] {
            if (r.archive) r.archive->keep();
          },
  });
  if (placed.step == platform::ReplaceStep::Refused)
    stop_with_error(ErrorNumber::WorkFileWrite, r.log.changed_meanwhile_detail());
  if (!placed.done()) stop_on_rename_failure(placed);
  // After a copy into the log's directory, the new file is still under its
  // own name and is removed at the end.
  if (!placed.copied_beside) file.renamed();
}

}  // namespace

void replace_log(const Replacement& r) {
  if (r.archive) r.archive->sync_and_close();
  platform::OutFile& out = new_log(r);
  const platform::ReplaceTarget target = resolve_log(r.log);
  platform::take_attributes(out, target);
  // Lines a mailer appended during the run belong to the kept part.
  read_whole_lines(r.log.file(), [&r](const LinePiece& piece) {
    r.kept.copy(piece);
    return true;
  });
  r.log.check_read();
  // The entries begin a line of their own.
  r.kept.end_line();
  append_entries(r);
  if (r.log_type == LogType::DB) out.put_byte(0x1A);
  check_new_log(r, out.sync());
  // The last check before the rename copies the complete lines that arrived
  // during the sync; a line a writer is in the middle of is finished in the
  // old file and carried over after the rename. The run holds a write lease
  // on the new log from before the rename (when nobody else can have it
  // open) to the end of the carry-over, so a writer opening the log by name
  // meanwhile blocks until then, and no carried line can land in the middle
  // of one of its lines. Without leases the last check waits briefly for a
  // line to be finished, then copies it as is.
  const platform::Deadline until(kCarryMostMs);
  Lease new_lease;
  const bool leased = new_lease.take(out, LeaseKind::Write) == LeaseOutcome::Granted;
  const bool late = log_has_grown(r.log);
  if (late) copy_late_lines(r, leased, until);
  rename_into_place(r, target, new_lease);
  // Lines copied in the last check are synced once the new log has the name.
  carry_over_after_rename(r, new_lease, late, until);
  r.log.file().close();
  // The entries file is removed at the end of the run, after the archiver,
  // like the other work files.
  r.entries.out().abandon();
}

}  // namespace logweed
