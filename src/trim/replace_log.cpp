#include "trim/replace_log.h"

#include <cerrno>
#include <new>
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
#include "trim/day_archive.h"
#include "trim/kept_copy.h"
#include "trim/log_reading.h"
#include "trim/log_source.h"
#include "trim/work_file.h"

namespace {

// The work-file slots of the new log and of its copy beside a log on
// another file system.
constexpr int kNewLogSlot = 0;
constexpr int kBesideSlot = 2;

// A writer that keeps the log open forbids every lease: past this wait the
// log is watched for quiet instead.
constexpr int kLeaseWaitMs = 100;
// After the rename a writer that opened the old file by name just before
// it may still write there: it is looked for this long at most.
constexpr int kCarryMostMs = 3000;
// The old file is finished once no program has held it open for writing
// this long; the opens that began before the rename have all come by then.
constexpr int kUnbrokenMs = 5;

using platform::Lease;
using platform::LeaseKind;
using platform::LeaseOutcome;

// Throws error 11 for the work file that failed, with its reason.
void check(bool ok, const std::string& name, const platform::OutFile& file) {
  if (!ok) stop_with_error(kErrWorkFileWrite, file_detail(name, file.error()));
}

void check_new_log(const Replacement& r, bool ok) {
  // Once renamed, the new log is the log.
  const std::string& name = r.kept.new_log().name();
  check(ok, name.empty() ? r.log.name() : name, r.kept.new_log().out());
}

platform::OutFile& new_log(const Replacement& r) { return r.kept.new_log().out(); }

bool log_has_grown(LogSource& log) {
  const auto size = platform::file_length(log.file().fd());
  return size && *size > log.file().position();
}

// Takes a lease, waiting while another program's open forbids it; false
// when it is refused or the wait runs out. A writer that opens the file for
// each line leaves it closed for a few microseconds between lines: the
// lease is asked for often enough to meet such a moment.
bool wait_for_lease(Lease& lease, int fd, LeaseKind kind, int most_ms) {
  constexpr int kStepUs = 100;
  for (int waited_us = 0;; waited_us += kStepUs) {
    const LeaseOutcome got = lease.take(fd, kind);
    if (got == LeaseOutcome::Granted) return true;
    if (got == LeaseOutcome::Refused || waited_us >= most_ms * 1000) return false;
    platform::sleep_us(kStepUs);
  }
}

enum class LastLine {
  Taken,     // a last line without a line end is taken as it stands: no writer has the log open
  Left,      // it is left for its writer to finish
  Awaited,   // it is given a moment to be finished (read_lines_to_end)
};

// Copies what the log holds from the read position on into the new log.
void copy_appended_lines(const Replacement& r, LastLine last) {
  const auto copy = [&r](const LinePiece& piece) {
    r.kept.copy(piece);
    return true;
  };
  switch (last) {
    case LastLine::Taken: read_all_lines_now(r.log.file(), copy); break;
    case LastLine::Left: read_whole_lines(r.log.file(), copy); break;
    case LastLine::Awaited: read_lines_to_end(r.log.file(), copy); break;
  }
  r.log.check_read();
}

// The D'Bridge end byte stays last: taken off before lines are added
// behind the entries, and put back after them.
void copy_late_lines(const Replacement& r, bool leased) {
  const bool end_byte = r.log_type == LogType::DB;
  platform::OutFile& out = new_log(r);
  if (end_byte) check_new_log(r, out.truncate_to(out.bytes_written() - 1));
  copy_appended_lines(r, leased ? LastLine::Left : LastLine::Awaited);
  if (end_byte) out.put_byte(0x1A);
  check_new_log(r, out.flush());
}

void append_entries(const Replacement& r) {
  platform::OutFile& entries = r.entries.out();
  check(entries.flush(), r.entries.name(), entries);
  check_new_log(r, platform::write_contents_of(entries.fd(), new_log(r)));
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

// What a failed rename concerns: the directory, when it is the directory
// that refused the change.
std::string rename_failure(const platform::ReplaceOutcome& placed) {
  const bool directory = placed.step == platform::ReplaceStep::Rename &&
                         (placed.error == EACCES || placed.error == EPERM || placed.error == EROFS);
  return file_detail(directory ? platform::directory_of(placed.path) : placed.path, placed.error);
}

// The new log takes the log's name in one rename. It is locked first, so
// that a run waiting for the log waits on for this one's end.
void rename_into_place(const Replacement& r, const platform::ReplaceTarget& target) {
  WorkFile& file = r.kept.new_log();
  platform::FileLock& new_lock = r.new_log_lock;
  if (new_lock.acquire(file.out().fd(), 0) != platform::LockOutcome::Locked)
    stop_with_error(kErrWorkFileWrite, "lock on " + file_detail(file.name(), errno));
  const platform::ReplaceOutcome placed = platform::put_in_place({
      .new_file = file.out(),
      .new_name = file.name(),
      .target = target,
      .lock = new_lock,
      .temp_counter = r.names.counter,
      .new_slot = kNewLogSlot,
      .beside_slot = kBesideSlot,
      .still_the_target = [&r, &target] { return r.log.still_named(target.path); },
      // From the rename on, the archive's lines are no longer the log's: it
      // stays as it is, whatever ends the run.
      .on_renamed =
          [&r] {
            if (r.archive) r.archive->keep();
          },
  });
  if (placed.step == platform::ReplaceStep::Refused) stop_with_error(kErrWorkFileWrite, r.log.changed_meanwhile_detail());
  if (!placed.done()) stop_with_error(kErrWorkFileWrite, rename_failure(placed));
  // Copied beside the log, the new file stays where it was, to be removed.
  if (!placed.copied_beside) file.renamed();
}

// Waits, a little at most, until the new log ends with a line end: a writer
// may be between the pieces of a line there.
void wait_for_a_line_end(int fd) {
  constexpr int kPollMs = 1, kMostMs = 200;
  for (int waited = 0; waited < kMostMs; waited += kPollMs) {
    const auto last = platform::last_byte(fd);
    if (!last || *last == '\n') return;
    platform::sleep_ms(kPollMs);
  }
}

// Holds a read lease on the old file until it has stayed unbroken for a
// moment; false when a writer's open broke it meanwhile.
bool stays_unbroken(const Lease& lease) {
  for (int held = 0; held < kUnbrokenMs; ++held) {
    platform::sleep_ms(1);
    if (!lease.unbroken()) return false;
  }
  return true;
}

// After the rename, with leases. The run holds a write lease on the new
// log from before the rename (nobody else can have it open then): a writer
// that opens it by name now waits until the carry-over is done, so that no
// carried line can land between the pieces of one of its lines. The old
// file is finished once a read lease on it is granted (no writer holds it
// open) and stays unbroken for a moment; what it holds by then is carried
// over. False when the old file's lease is refused or does not come soon,
// for the watch to take over.
bool carry_over_under_leases(const Replacement& r, bool& wrote) {
  platform::OutFile& out = new_log(r);
  const std::int64_t deadline = platform::monotonic_ms() + kCarryMostMs;
  while (platform::monotonic_ms() < deadline) {
    Lease old_lease;
    if (!wait_for_lease(old_lease, r.log.file().fd(), LeaseKind::Read, kLeaseWaitMs)) return false;
    if (!stays_unbroken(old_lease)) continue;
    if (log_has_grown(r.log)) {
      copy_appended_lines(r, LastLine::Taken);
      check(out.flush(), r.log.name(), out);
      wrote = true;
    }
    // A writer that broke the lease meanwhile writes into the old file once
    // it is let go: look again.
    if (old_lease.unbroken()) return true;
  }
  return true;
}

// Without leases: what comes into the old file is carried over, in order
// of arrival, until it has been quiet for a moment. The carried lines are
// made ready first and go out in one write right after the new log was
// seen to end with a line end.
void carry_over_by_watching(const Replacement& r, bool& wrote) {
  constexpr int kPollMs = 2, kQuietMs = 100;
  platform::OutFile& out = new_log(r);
  auto size = platform::file_length(r.log.file().fd());
  for (int quiet = 0, waited = 0; quiet < kQuietMs && waited < kCarryMostMs;) {
    const auto now = platform::file_length(r.log.file().fd());
    if (now == size && !log_has_grown(r.log)) {
      platform::sleep_ms(kPollMs);
      quiet += kPollMs;
      waited += kPollMs;
      continue;
    }
    size = now;
    quiet = 0;
    check(out.flush(), r.log.name(), out);
    copy_appended_lines(r, LastLine::Awaited);
    wait_for_a_line_end(out.fd());
    check(out.flush(), r.log.name(), out);
    wrote = true;
  }
}

// A writer that opened the old log by name in the instant before the
// rename writes its line into the old file: it is carried over to the end
// of the new log. Then the new log is synced, if anything went into it
// since its last sync, and the directory that took the rename.
void carry_over_after_rename(const Replacement& r, const platform::ReplaceTarget& target, Lease& new_lease,
                             bool wrote) {
  platform::OutFile& out = new_log(r);
  try {
    const platform::HeldStopSignals held;
    // The new log's own descriptor, or (copied beside the log) a new one,
    // which needs a write lease of its own.
    bool open = false;
    if (out.is_open()) {
      open = out.flush() && platform::set_append(out.fd());
    } else {
      new_lease.release();
      open = out.open_append(target.path);
      if (open) wait_for_lease(new_lease, out.fd(), LeaseKind::Write, kLeaseWaitMs);
    }
    if (!open) stop_with_error(kErrWorkFileWrite, file_detail(r.log.name(), out.failed() ? out.error() : errno));
    const bool carried = new_lease.held() && carry_over_under_leases(r, wrote);
    new_lease.release();
    if (!carried) carry_over_by_watching(r, wrote);
    if (wrote) check(out.sync(), r.log.name(), out);
    check(out.close(), r.log.name(), out);
    // The rename is what makes the new log durable; a directory that
    // cannot be synced (some file systems refuse) has still taken it.
    platform::sync_directory_of(target.path);
  } catch (const ErrorStop& stop) {
    throw ErrorStop{stop.number, stop.detail + kAfterReplacementNote};
  } catch (const std::bad_alloc&) {
    throw ErrorStop{kErrWorkFileWrite, "out of memory" + std::string(kAfterReplacementNote)};
  }
}

}  // namespace

void replace_log(const Replacement& r) {
  if (r.archive) r.archive->sync_and_close();
  platform::OutFile& out = new_log(r);
  const platform::ReplaceTarget target = resolve_log(r.log);
  platform::take_attributes(out.fd(), target);
  // What a mailer appended while the run worked belongs to the kept part.
  read_whole_lines(r.log.file(), [&r](const LinePiece& piece) {
    r.kept.copy(piece);
    return true;
  });
  r.log.check_read();
  append_entries(r);
  if (r.log_type == LogType::DB) out.put_byte(0x1A);
  check_new_log(r, out.sync());
  // The last look before the rename takes the whole lines that came during
  // the sync: a line a writer is in the middle of is finished in the old
  // file and carried over after the rename. The run holds a write lease on
  // the new log from before the rename, while nobody else can have it open,
  // to the end of the carry-over: a writer that opens the log by name
  // meanwhile waits that long, and no carried line can come between the
  // pieces of one of its lines. Without leases the last look waits a moment
  // for a line to be finished, then takes it as it stands.
  Lease new_lease;
  const bool leased = new_lease.take(out.fd(), LeaseKind::Write) == LeaseOutcome::Granted;
  const bool late = log_has_grown(r.log);
  if (late) copy_late_lines(r, leased);
  rename_into_place(r, target);
  // What came in the last look is synced once the new log has the name.
  carry_over_after_rename(r, target, new_lease, late);
  r.log.file().close();
  // The entries file goes at the run's end, after the archiver, as the
  // other work files do.
  r.entries.out().abandon();
}
