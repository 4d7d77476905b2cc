// The trim runs, one per log family, on one pattern: open the work files,
// search the log for the first entry dated on the save date (moving the
// save date a day later while none is found), archive what stands before
// it, copy the rest through the masks, add the entries, replace the log and
// run the archiver.
#pragma once

struct RunState;
struct LogFamily;

// Returns the exit code the program ends with (0, or 11 when the archiver
// failed); the run's own stops are thrown (core/errors.h).
int trim_log(RunState& run, const LogFamily& family);
