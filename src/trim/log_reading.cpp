#include "trim/log_reading.h"

#include <cstdint>
#include <optional>

#include "platform/clock.h"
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
Writers wait_for_no_writer(const platform::InFile& log, platform::Lease& lease) {
  constexpr int kStepUs = 100, kMostUs = 50 * 1000;
  for (int waited = 0;; waited += kStepUs) {
    switch (lease.take(log, platform::LeaseKind::Read)) {
      case platform::LeaseOutcome::Granted: return Writers::None;
      case platform::LeaseOutcome::Refused: return Writers::Unknown;
      case platform::LeaseOutcome::Busy: break;
    }
    if (waited >= kMostUs) return Writers::Busy;
    platform::sleep_us(kStepUs);
  }
}

// Without leases: polls while the log keeps growing (until 50 ms without
// change, 200 ms at most), then takes the final line as it is.
// The log's length now, or nothing when it cannot be learnt.
std::optional<std::uint64_t> length_of(const platform::InFile& log) {
  const auto length = platform::file_length(log);
  if (!length) return std::nullopt;
  return *length;
}

void wait_for_quiet(platform::InFile& log, const LinesTaker& take, bool& stopped) {
  constexpr int kPollMs = 1, kQuietPolls = 50, kMostPolls = 200;
  auto size = length_of(log);
  for (int quiet = 0, polls = 0; !stopped && inside_last_line(log) && quiet < kQuietPolls && polls < kMostPolls;
       ++polls) {
    platform::sleep_ms(kPollMs);
    const auto now = length_of(log);
    const bool grew = now != size;
    size = now;
    quiet = read_what_is_there(log, take, stopped) || grew ? 0 : quiet + 1;
  }
}

}  // namespace

bool read_lines_to_end(platform::InFile& log, const LinesTaker& take) {
  bool stopped = false;
  log.hold_last_piece(true);
  read_what_is_there(log, take, stopped);
  if (!stopped && inside_last_line(log)) {
    platform::Lease lease;
    switch (wait_for_no_writer(log, lease)) {
      case Writers::None:
        // Read while holding the lease: no writer can append mid-line
        // meanwhile.
        log.hold_last_piece(false);
        read_what_is_there(log, take, stopped);
        break;
      case Writers::Unknown:
        wait_for_quiet(log, take, stopped);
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
