#include "trim/log_reading.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/clock.h"
#include "platform/file_watch.h"
#include "platform/fs.h"
#include "platform/lease.h"

namespace logweed {

namespace {

// The reading stands inside the log's last line: its unterminated end is
// held back, or a piece of a line longer than the read buffer ended right
// at the end of the log. A writer may be in the middle of that line.
bool inside_last_line(const platform::InFile& log) { return log.has_unread() || log.piece_ends_inside_line(); }

// Reads what the log holds now; true when anything was read. Sets stopped
// when take asks to stop.
bool read_what_is_there(platform::InFile& log, const LinesTaker& take, bool& stopped) {
  bool any = false;
  std::string_view lines;
  log.resume();
  while (!stopped && log.next_lines(lines)) {
    any = true;
    stopped = !take({lines, log.line_start(), log.piece_begins_inside_line(), log.piece_ends_inside_line()});
  }
  return any;
}

// Whether a writer may be in the middle of the log's last line, as read
// leases tell: one is granted once no process has the log open for writing.
// Busy for the whole wait (a writer keeps it open or writes continuously):
// the line is left unread, since its live writer will finish it. Unknown:
// leases are not available.
enum class Writers { None, Busy, Unknown };

// On None, lease is held: no writer can open the log until it is released.
Writers wait_for_no_writer(const platform::InFile& log, platform::Lease& lease, const platform::Deadline& until) {
  switch (lease.take_waiting(log, platform::LeaseKind::Read, until)) {
    case platform::LeaseOutcome::Granted: return Writers::None;
    case platform::LeaseOutcome::Refused: return Writers::Unknown;
    case platform::LeaseOutcome::Busy: break;
  }
  return Writers::Busy;
}

// The log's length now, or nothing when it cannot be learnt.
std::optional<std::uint64_t> length_of(const platform::InFile& log) {
  const auto length = platform::file_length(log);
  if (!length) return std::nullopt;
  return *length;
}

// Without leases: reads while the log keeps growing (until 50 ms without
// change, 200 ms at most), then takes the final line as it is. A writer
// elsewhere (another host on a network file system) changes the log
// without waking a watch, so the log is looked at every few milliseconds.
void wait_for_quiet(platform::InFile& log, const LinesTaker& take, bool& stopped, const platform::Deadline& until) {
  constexpr int kQuietMs = 50, kMostMs = 200, kLookMs = 5;
  const platform::Deadline most = platform::Deadline(kMostMs).or_sooner(until);
  platform::FileWatch watch(log);
  auto size = length_of(log);
  platform::Deadline quiet(kQuietMs);
  while (!stopped && inside_last_line(log) && !quiet.passed() && !most.passed()) {
    watch.wait(std::min({quiet.left_ms(), most.left_ms(), kLookMs}));
    const auto now = length_of(log);
    const bool grew = now != size;
    size = now;
    if (read_what_is_there(log, take, stopped) || grew) quiet = platform::Deadline(kQuietMs);
  }
}

}  // namespace

bool read_lines_to_end(platform::InFile& log, const LinesTaker& take) {
  constexpr int kMostMs = 200;
  return read_lines_to_end(log, take, platform::Deadline(kMostMs));
}

bool read_lines_to_end(platform::InFile& log, const LinesTaker& take, const platform::Deadline& until) {
  constexpr int kWriterMs = 50;
  bool stopped = false;
  log.hold_last_piece(true);
  read_what_is_there(log, take, stopped);
  if (!stopped && inside_last_line(log)) {
    platform::Lease lease;
    switch (wait_for_no_writer(log, lease, platform::Deadline(kWriterMs).or_sooner(until))) {
      case Writers::None:
        // Read while holding the lease: no writer can append mid-line
        // meanwhile.
        log.hold_last_piece(false);
        read_what_is_there(log, take, stopped);
        break;
      case Writers::Unknown:
        wait_for_quiet(log, take, stopped, until);
        log.hold_last_piece(false);
        break;
      case Writers::Busy: break;
    }
    if (!stopped && inside_last_line(log)) read_what_is_there(log, take, stopped);
  }
  log.hold_last_piece(false);
  return !stopped;
}

void read_whole_lines(platform::InFile& log, const LinesTaker& take) {
  bool stopped = false;
  log.hold_last_piece(true);
  read_what_is_there(log, take, stopped);
  log.hold_last_piece(false);
}

void read_all_lines_now(platform::InFile& log, const LinesTaker& take) {
  bool stopped = false;
  log.hold_last_piece(false);
  read_what_is_there(log, take, stopped);
}

}  // namespace logweed
