// The day's files of earlier days that a stream compressor has not packed
// (it failed, or its run was stopped or killed before it had), beside the
// day's own: DDMMYYY.TYPE of the log's type and an earlier date. With a
// stream compressor as the archiver, a run packs them, oldest first,
// before the day's own file, so the compressed archive's members stay in
// the log's order and no day's lines wait for a run of that same day.
#pragma once

#include <string>
#include <vector>

#include "core/settings.h"
#include "platform/directory.h"

namespace logweed {

class LogSource;

// Before the trim, while the log is as it was: for each earlier day's file
// in here, the undo record a killed run of its day left beside it is acted
// on as the day's own file's is (lines still in the log they came from go
// from the file), and a file left empty goes. Returns those that hold
// lines, oldest first; none unless the archiver is a stream compressor.
// Throws as DayArchive::open does for the day's own file.
std::vector<std::string> settle_earlier_day_files(const Settings& settings, const LogSource& log,
                                                  const platform::Directory& here);

}  // namespace logweed
