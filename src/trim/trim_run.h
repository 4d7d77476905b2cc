// The trim run, one pattern for every log family: open the log and the work
// files, search the log for the cut (the first line dated on or after the
// save date), archive what stands before it, copy the rest through the
// masks, add the program's entries, put the new log in the log's place and
// run the archiver.
#pragma once

#include <functional>
#include <string>

#include "core/settings.h"

class RunDisplay;

struct TrimResult {
  int exit_code = 0;           // 0, or 11 when the archiver failed
  std::string dry_run_report;  // a dry run's report, for standard output
};

// Runs the archiver over the day's archive file; returns the exit code the
// program ends with. A stream compressor that has packed the file removes
// it through the function given (0, or the errno of the failure).
using ArchiverLaunch = std::function<int(const std::function<int()>& remove_archive_file)>;

// The run's own stops are thrown (core/errors.h): every file is as it was
// when one reaches the caller, the work files removed and the archive file
// put back.
TrimResult trim_log(const Settings& settings, RunDisplay& display, const ArchiverLaunch& run_archiver);
