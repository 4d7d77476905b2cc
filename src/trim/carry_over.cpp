#include "trim/carry_over.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <string>

#include "core/errors.h"
#include "platform/file_watch.h"
#include "platform/fs.h"
#include "platform/out_file.h"
#include "platform/signals.h"
#include "trim/kept_copy.h"
#include "trim/log_reading.h"
#include "trim/log_source.h"
#include "trim/stop_on.h"
#include "trim/work_file.h"

namespace logweed {

namespace {

// A writer that keeps the old file open blocks every read lease; after
// this long the old file is watched instead.
constexpr int kLeaseWaitMs = 100;
// The old file is done once nobody has opened it for writing for this
// long; any open that started before the rename has happened by then.
constexpr int kUnbrokenMs = 5;
// Without leases, the old file is done once it has not changed for this long.
constexpr int kQuietMs = 100;
// A writer on another host (a network file system) wakes no watch: the
// files are looked at this often as well.
constexpr int kLookMs = 5;

using platform::Deadline;
using platform::Lease;
using platform::LeaseKind;
using platform::LeaseOutcome;

platform::OutFile& new_log(const Replacement& r) { return r.kept.new_log().out(); }

std::optional<std::uint64_t> log_length(const LogSource& log) {
  const auto length = platform::file_length(log.file());
  if (!length) return std::nullopt;
  return *length;
}

// The log holds bytes past the read position: new lines, or an
// unterminated last line left unread.
bool log_has_grown(const LogSource& log) {
  const auto size = log_length(log);
  return size && *size > log.file().position();
}

// Writes the carried lines out with the stop signals held, so a stop never
// leaves the new log ending in half of one.
void flush_carried(const Replacement& r) {
  const platform::HeldStopSignals held;
  stop_on(new_log(r).flush(), ErrorNumber::WorkFileWrite, r.log.name());
}

// Sleeps until the new log ends with LF (a writer may be in the middle of a
// line there), 200 ms at most.
void wait_for_a_line_end(const platform::OutFile& out, const Deadline& until) {
  constexpr int kMostMs = 200;
  const Deadline most = Deadline(kMostMs).or_sooner(until);
  platform::FileWatch watch(out);
  for (;;) {
    const auto last = platform::last_byte(out);
    if (!last || *last == '\n' || most.passed()) return;
    watch.wait(std::min(most.left_ms(), kLookMs));
  }
}

// Carry-over with leases. The run has held a write lease on the new log
// since before the rename (when nobody else could have it open), so a
// writer opening it by name now waits until the carry-over is done, and no
// carried line can land in the middle of one of its lines. The old file is
// done once a read lease on it is granted (no writer has it open) and stays
// unbroken for kUnbrokenMs; its contents by then are carried over. False
// when the old file's lease is refused or not granted in time, so watching
// takes over.
bool carry_over_under_leases(const Replacement& r, bool& wrote, const Deadline& until) {
  while (!until.passed()) {
    Lease old_lease;
    const Deadline try_until = Deadline(kLeaseWaitMs).or_sooner(until);
    if (old_lease.take_waiting(r.log.file(), LeaseKind::Read, try_until) != LeaseOutcome::Granted) return false;
    platform::sleep_ms(kUnbrokenMs);
    // A writer's open broke it: that open waits for the lease to go, at the
    // end of this turn, and its line is carried over on the next.
    if (!old_lease.unbroken()) continue;
    if (log_has_grown(r.log)) {
      copy_appended_lines(r, LastLine::Taken, until);
      flush_carried(r);
      wrote = true;
    }
    if (old_lease.unbroken()) return true;
  }
  return false;
}

// Carry-over without leases, or with a writer that keeps the old file
// open: lines arriving in the old file are carried over in order until it
// has been idle for kQuietMs with no unterminated line left unread (one
// whose writer still holds the log open is waited for, as long as until
// allows). The carried lines are buffered first and written in one write
// right after the new log was seen to end with LF.
void carry_over_by_watching(const Replacement& r, bool& wrote, const Deadline& until) {
  platform::FileWatch watch(r.log.file());
  std::optional<std::uint64_t> seen;
  Deadline quiet(kQuietMs);
  for (bool last = false; !last;) {
    // Once the time is up, what has come in whole lines is carried, once.
    last = until.passed();
    const auto now = log_length(r.log);
    if (now != seen) {
      seen = now;
      quiet = Deadline(kQuietMs);
      if (log_has_grown(r.log)) {
        flush_carried(r);
        copy_appended_lines(r, last ? LastLine::Left : LastLine::Awaited, until);
        wait_for_a_line_end(new_log(r), until);
        flush_carried(r);
        wrote = true;
      }
      continue;
    }
    if (quiet.passed() && !log_has_grown(r.log)) return;
    // Idle, or holding an unterminated line: woken by the writer.
    const int wait_ms = std::min(kLookMs, until.left_ms());
    watch.wait(quiet.passed() ? wait_ms : std::min(wait_ms, quiet.left_ms()));
  }
}

}  // namespace

void check_new_log(const Replacement& r, platform::Status done) {
  // After the rename the new log's name is the log's name.
  const std::string& name = r.kept.new_log().name();
  stop_on(std::move(done), ErrorNumber::WorkFileWrite, name.empty() ? r.log.name() : name);
}

void copy_appended_lines(const Replacement& r, LastLine last, const Deadline& until) {
  // Each piece is copied with the stop signals held: a stop lands between
  // pieces of whole lines, never inside one.
  const auto copy = [&r](const LinePiece& piece) {
    const platform::HeldStopSignals held;
    r.kept.copy(piece);
    return true;
  };
  switch (last) {
    case LastLine::Taken: read_all_lines_now(r.log.file(), copy); break;
    case LastLine::Left: read_whole_lines(r.log.file(), copy); break;
    case LastLine::Awaited: read_lines_to_end(r.log.file(), copy, until); break;
  }
  r.log.check_read();
  r.kept.at_log_end();
}

void carry_over_after_rename(const Replacement& r, Lease& new_lease, bool wrote, const Deadline& until) {
  platform::OutFile& out = new_log(r);
  after_the_replacement([&] {
    // The new log's descriptor, or after a copy beside the log, the copy's:
    // both open, and leased when the run could take the lease.
    platform::Status open = out.flush();
    if (open) open = platform::set_append(out);
    stop_on(std::move(open), ErrorNumber::WorkFileWrite, r.log.name());
    const bool carried = new_lease.held() && carry_over_under_leases(r, wrote, until);
    new_lease.release();
    if (!carried) carry_over_by_watching(r, wrote, until);
    if (wrote) stop_on(out.sync(), ErrorNumber::WorkFileWrite, r.log.name());
    stop_on(out.close(), ErrorNumber::WorkFileWrite, r.log.name());
    // The directory fsync makes the rename durable; where the file system
    // refuses it, the rename has still happened.
    r.log.directory().sync().ignore();
  });
}

}  // namespace logweed
