// The trim run, the same for every log family: open the log and the work
// files, search the log for the cut (the first line dated on or after the
// save date), archive the lines before it, copy the rest through the masks,
// append the program's entries, replace the log with the new log and run
// the archiver.
#pragma once

#include <functional>
#include <string>

#include "core/settings.h"
#include "platform/result.h"

namespace logweed {

class RunDisplay;

struct TrimResult {
  int exit_code = 0;           // 0, or 11 when the archiver failed
  std::string dry_run_report;  // a dry run's report for standard output
};

// Runs the archiver on the day's archive file; returns the program's exit
// code. After a stream compressor has packed the file, it is removed
// through the function given.
using ArchiverLaunch = std::function<int(const std::function<platform::Status()>& remove_archive_file)>;

// The run's stops are thrown (core/errors.h). A stop before the replacement
// reaches the caller with every file as it was: work files removed, the
// archive file rolled back. A stop after the replacement leaves the log
// trimmed and the archive kept, and its detail line says so.
TrimResult trim_log(const Settings& settings, RunDisplay& display, const ArchiverLaunch& run_archiver);

}  // namespace logweed
