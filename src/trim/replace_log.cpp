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

// A writer that keeps the log open blocks every lease; after this long we
// fall back to polling the log for quiet.
constexpr int kLeaseWaitMs = 100;
// After the rename, a writer that opened the old file by name just before
// it may still write there; carry-over watches for this long at most.
constexpr int kCarryMostMs = 3000;
// The old file is done once nobody has opened it for writing for this
// long; any open that started before the rename has happened by then.
constexpr int kUnbrokenMs = 5;

using logweed::platform::Lease;
using logweed::platform::LeaseKind;
using logweed::platform::LeaseOutcome;

// Throws error 11 naming the new log and the reason.
void check_new_log(const Replacement& r, platform::Status done) {
  // After the rename the new log's name is the log's name.
  const std::string& name = r.kept.new_log().name();
  stop_on(std::move(done), ErrorNumber::WorkFileWrite, name.empty() ? r.log.name() : name);
}

platform::OutFile& new_log(const Replacement& r) { return r.kept.new_log().out(); }

// The log's length now, or nothing when it cannot be learnt.
std::optional<std::uint64_t> log_length(const LogSource& log) {
  const auto length = platform::file_length(log.file());
  if (!length) return std::nullopt;
  return *length;
}

bool log_has_grown(const LogSource& log) {
  const auto size = log_length(log);
  return size && *size > log.file().position();
}

// Takes a lease, retrying while a conflicting open blocks it; false when it
// is refused or the wait times out. A writer that opens the file for each
// line leaves it closed for a few microseconds between lines, so the lease
// is retried often enough to hit such a gap.
bool wait_for_lease(Lease& lease, const platform::Fd& file, LeaseKind kind, int most_ms) {
  constexpr int kStepUs = 100;
  for (int waited_us = 0;; waited_us += kStepUs) {
    const LeaseOutcome got = lease.take(file, kind);
    if (got == LeaseOutcome::Granted) return true;
    if (got == LeaseOutcome::Refused || waited_us >= most_ms * 1000) return false;
    platform::sleep_us(kStepUs);
  }
}

enum class LastLine {
  Taken,    // an unterminated last line is copied as is: no writer has the log open
  Left,     // it is left for its writer to finish
  Awaited,  // it gets a short wait to be finished (read_lines_to_end)
};

// Copies the log from the read position on into the new log.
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
  r.kept.at_log_end();
}

// The D'Bridge 0x1A end byte must stay last: remove it before appending
// lines after the entries, and put it back afterwards.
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
  stop_on(entries.flush(), ErrorNumber::WorkFileWrite, r.entries.name());
  check_new_log(r, platform::write_contents_of(entries, new_log(r)));
}

// The file the log's name resolved to when it was opened: a symbolic link
// is followed, so the target is replaced and the link kept.
platform::ReplaceTarget resolve_log(const LogSource& log) { return log.replace_target(); }

// After a copy into the log's directory, the copy now under the log's name,
// opened through that directory to append carried lines.
platform::Status open_copy_beside(const Replacement& r, platform::OutFile& out) {
  platform::Result<platform::Fd> opened = r.log.directory().open_file(r.log.entry(), platform::Access::Append);
  if (!opened) return std::move(opened).error();
  const platform::Result<std::uint64_t> length = platform::file_length(*opened);
  if (!length) return length.error();
  out.adopt(std::move(*opened), *length);
  return {};
}

// The detail for a failed rename: names the directory when the error says
// the directory refused the change.
[[noreturn]] void stop_on_rename_failure(const platform::ReplaceOutcome& placed) {
  const std::string& path = placed.error.path;
  const bool directory = placed.step == platform::ReplaceStep::Rename && placed.error.not_permitted();
  stop_on(placed.error, ErrorNumber::WorkFileWrite, directory ? platform::directory_of(path) : path);
}

// Renames the new log over the log. It is locked first, so a run waiting
// for the log's lock keeps waiting until this run exits.
void rename_into_place(const Replacement& r, const platform::ReplaceTarget& target) {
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

// Waits briefly until the new log ends with LF: a writer may be in the
// middle of a line there.
void wait_for_a_line_end(const platform::OutFile& out) {
  constexpr int kPollMs = 1, kMostMs = 200;
  for (int waited = 0; waited < kMostMs; waited += kPollMs) {
    const auto last = platform::last_byte(out);
    if (!last || *last == '\n') return;
    platform::sleep_ms(kPollMs);
  }
}

// Holds a read lease on the old file until it has stayed unbroken for
// kUnbrokenMs; false when a writer's open broke it meanwhile.
bool stays_unbroken(const Lease& lease) {
  for (int held = 0; held < kUnbrokenMs; ++held) {
    platform::sleep_ms(1);
    if (!lease.unbroken()) return false;
  }
  return true;
}

// Carry-over after the rename, with leases. The run has held a write lease
// on the new log since before the rename (when nobody else could have it
// open), so a writer opening it by name now blocks until the carry-over is
// done, and no carried line can land in the middle of one of its lines.
// The old file is done once a read lease on it is granted (no writer has it
// open) and stays unbroken for kUnbrokenMs; its contents by then are
// carried over. False when the old file's lease is refused or not granted
// in time, so polling takes over.
bool carry_over_under_leases(const Replacement& r, bool& wrote) {
  platform::OutFile& out = new_log(r);
  const std::int64_t deadline = platform::monotonic_ms() + kCarryMostMs;
  while (platform::monotonic_ms() < deadline) {
    Lease old_lease;
    if (!wait_for_lease(old_lease, r.log.file(), LeaseKind::Read, kLeaseWaitMs)) return false;
    if (!stays_unbroken(old_lease)) continue;
    if (log_has_grown(r.log)) {
      copy_appended_lines(r, LastLine::Taken);
      stop_on(out.flush(), ErrorNumber::WorkFileWrite, r.log.name());
      wrote = true;
    }
    // A writer that broke the lease meanwhile writes to the old file once
    // the lease is released: check again.
    if (old_lease.unbroken()) return true;
  }
  return true;
}

// Carry-over without leases: lines arriving in the old file are carried
// over in order until it has been idle for kQuietMs. The carried lines are
// buffered first and written in one write right after the new log was seen
// to end with LF.
void carry_over_by_watching(const Replacement& r, bool& wrote) {
  constexpr int kPollMs = 2, kQuietMs = 100;
  platform::OutFile& out = new_log(r);
  auto size = log_length(r.log);
  for (int quiet = 0, waited = 0; quiet < kQuietMs && waited < kCarryMostMs;) {
    const auto now = log_length(r.log);
    if (now == size && !log_has_grown(r.log)) {
      platform::sleep_ms(kPollMs);
      quiet += kPollMs;
      waited += kPollMs;
      continue;
    }
    size = now;
    quiet = 0;
    stop_on(out.flush(), ErrorNumber::WorkFileWrite, r.log.name());
    copy_appended_lines(r, LastLine::Awaited);
    wait_for_a_line_end(out);
    stop_on(out.flush(), ErrorNumber::WorkFileWrite, r.log.name());
    wrote = true;
  }
}

// A writer that opened the old log by name just before the rename writes
// its line into the old file; carry that over to the end of the new log.
// Then fsync the new log (if anything was written since its last sync) and
// the directory containing the rename.
void carry_over_after_rename(const Replacement& r, Lease& new_lease, bool wrote) {
  platform::OutFile& out = new_log(r);
  try {
    const platform::HeldStopSignals held;
    // Use the new log's descriptor, or, after a copy into the log's
    // directory, open the copy, which needs its own write lease.
    platform::Status open;
    if (out.is_open()) {
      open = out.flush();
      if (open) open = platform::set_append(out);
    } else {
      new_lease.release();
      open = open_copy_beside(r, out);
      if (open) wait_for_lease(new_lease, out, LeaseKind::Write, kLeaseWaitMs);
    }
    stop_on(std::move(open), ErrorNumber::WorkFileWrite, r.log.name());
    const bool carried = new_lease.held() && carry_over_under_leases(r, wrote);
    new_lease.release();
    if (!carried) carry_over_by_watching(r, wrote);
    if (wrote) stop_on(out.sync(), ErrorNumber::WorkFileWrite, r.log.name());
    stop_on(out.close(), ErrorNumber::WorkFileWrite, r.log.name());
    // The directory fsync makes the rename durable; where the file system
    // refuses it, the rename has still happened.
    r.log.directory().sync().ignore();
  } catch (ErrorStop& stop) {
    stop.after_replacement = true;
    throw;
  } catch (const std::bad_alloc&) {
    throw out_of_memory_stop(true);
  }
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
  Lease new_lease;
  const bool leased = new_lease.take(out, LeaseKind::Write) == LeaseOutcome::Granted;
  const bool late = log_has_grown(r.log);
  if (late) copy_late_lines(r, leased);
  rename_into_place(r, target);
  // Lines copied in the last check are synced once the new log has the name.
  carry_over_after_rename(r, new_lease, late);
  r.log.file().close();
  // The entries file is removed at the end of the run, after the archiver,
  // like the other work files.
  r.entries.out().abandon();
}

}  // namespace logweed
