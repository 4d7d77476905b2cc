// Opening the day's archive file. It holds the log's lines, so it is no
// more readable than the log, and a file planted by another user is never
// used in its place.
#pragma once

#include <string>

#include "platform/directory.h"
#include "platform/found_file.h"
#include "platform/out_file.h"

namespace logweed {

class LogSource;

// The permission bits of the day's file: the log's read and write bits,
// plus read/write for its owner.
unsigned day_archive_mode(const LogSource& log);

// What an existing day's file must be: a found file of the log's
// (LogSource::found_file_rules), narrowed to day_archive_mode.
platform::FoundFileRules day_archive_rules(const LogSource& log);

// Opens the file in dir for reading and appending into out. A new file gets
// day_archive_mode and, where permitted, the log's owner and group. An
// existing file is a found file (day_archive_rules). Returns whether this
// open created it. Throws error 3 with a detail line when it cannot be
// opened or must not be used.
bool open_day_archive_file(platform::OutFile& out, const platform::Directory& dir, const std::string& name,
                           const LogSource& log);

}  // namespace logweed
