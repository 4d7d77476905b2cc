// The trim run, the same for every log family: open the log and the work
// files, search the log for the cut (the first line dated on or after the
// save date), archive the lines before it, copy the rest through the masks,
// append the program's entries, replace the log with the new log and run
// the archiver.
#pragma once

#include <functional>
#include <string>
#include <variant>

#include "archive/launch_archiver.h"
#include "core/settings.h"
#include "platform/result.h"
#include "trim/log_source.h"
#include "trim/save_date_search.h"

namespace logweed {

class RunDisplay;

// How the archiver ended: not run (no archiving, or no line to archive),
// or run with success or failure (not started, a non-zero exit, a signal).
enum class ArchiverResult { NotRun, Succeeded, Failed };

// The log is trimmed and replaced.
struct Trimmed {
  ArchiverResult archiver = ArchiverResult::NotRun;
};

// A dry run: what a real run would have done, for standard output. No file
// was changed.
struct DryRunReport {
  std::string text;
};

// The normal ends of a run; NoCut (save_date_search.h) leaves the log as it
// was.
using TrimOutcome = std::variant<Trimmed, NoCut, DryRunReport>;

// Runs the archiver on the day's archive file, handed over open with what
// the archives must be; true when it succeeded. After a stream compressor
// has packed the file, it is removed through the function handed over.
using ArchiverLaunch = std::function<bool(const DayFileHandOver& day)>;

// The run's error stops are thrown (core/errors.h). A stop before the
// replacement reaches the caller with every file as it was: work files
// removed, the archive file rolled back; so does a NoCut. A stop after the
// replacement leaves the log trimmed and the archive kept, and is marked
// after_replacement, so that its detail line says so.
// In a run that began as root, the log must be as expect says (log_source.h).
TrimOutcome trim_log(const Settings& settings, RunDisplay& display, const ArchiverLaunch& run_archiver,
                     const LogExpectation& expect = {});

}  // namespace logweed
