// Opening the day's archive file: it holds the log's lines, so it is no
// more readable than the log, and nobody else's file takes them in its
// place.
#pragma once

#include <string>

#include "platform/out_file.h"

class LogSource;

// Opens the file for appending into out. A new one gets exactly the log's
// permission bits and, where the run may set them, its owner and group; an
// existing one must be a regular file of the running user, root or the
// log's owner, is opened without following a link or waiting on a FIFO,
// and is narrowed to the log's permission bits. Throws error 3 with a
// detail line when it cannot be opened or is not to be used.
void open_day_archive_file(platform::OutFile& out, const std::string& name, const LogSource& log);
