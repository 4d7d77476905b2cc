// The replacement's last steps, around and after the rename: the lines a
// writer appends to the old log meanwhile are carried into the new log,
// whole and in order of arrival. Every wait here sleeps until the log
// changes (never polling a lease), all of them together end by one
// deadline whatever a writer does, and a stop signal ends a wait at once:
// only the copying of carried lines is held against it, so a stop leaves
// no carried line cut.
#pragma once

#include "platform/clock.h"
#include "platform/lease.h"
#include "platform/result.h"
#include "trim/replace_log.h"

namespace logweed {

// How long the carry-over's waits may last in all, from the last look at
// the old log before the rename to the end.
inline constexpr int kCarryMostMs = 3000;

// What to do with an unterminated last line of the log.
enum class LastLine {
  Taken,    // copied as is: no writer has the log open
  Left,     // left for its writer to finish
  Awaited,  // given a short wait to be finished (read_lines_to_end), by until at the latest
};

// Copies the log from the read position on into the new log's buffer.
void copy_appended_lines(const Replacement& r, LastLine last, const platform::Deadline& until);

// Throws error 11 naming the new log and the reason.
void check_new_log(const Replacement& r, platform::Status done);

// After the rename: carries over what writers put into the old file until
// none is in the middle of a line there and it has been idle a moment, or
// until is reached; then syncs the new log (when wrote, or when anything
// was carried) and the log's directory. new_lease is the run's write lease
// on the new log, if it holds one. A stop thrown here is marked as after
// the replacement.
void carry_over_after_rename(const Replacement& r, platform::Lease& new_lease, bool wrote,
                             const platform::Deadline& until);

}  // namespace logweed
