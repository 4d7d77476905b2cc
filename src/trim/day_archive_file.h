// Opening the day's archive file. It holds the log's lines, so it is no
// more readable than the log, and a file planted by another user is never
// used in its place.
#pragma once

#include <string>

#include "platform/out_file.h"

namespace logweed {

class LogSource;

// Opens the file for appending into out. A new file gets the log's read and
// write permission bits plus owner read/write and, where permitted, the
// log's owner and group. An existing file must be a regular file owned by
// the running user, root or the log's owner; it is opened without following
// a symbolic link or blocking on a FIFO, and its permission bits are
// narrowed to those. Throws error 3 with a detail line when it cannot be
// opened or must not be used.
void open_day_archive_file(platform::OutFile& out, const std::string& name, const LogSource& log);

}  // namespace logweed
