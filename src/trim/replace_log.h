// Replacing the log with the new log, the last step before the archiver.
// Nothing is deleted before the new log is complete and durable: it takes
// the log's name in a single rename (after being copied into the log's
// directory when the log is on another file system). A mailer that opens
// the log for each line it appends loses nothing: lines appended during the
// run are carried over into the new log, before and after the rename,
// until the old file has been idle for a moment. A log that another
// program renamed, replaced or truncated during the run is left alone.
#pragma once

#include <cstdint>

#include "core/log_type.h"
#include "platform/file_lock.h"

namespace logweed {

class DayArchive;
class KeptCopy;
class LogSource;
class WorkFile;
struct TempNames;

struct Replacement {
  LogSource& log;
  KeptCopy& kept;       // the new log, also receiving appended lines
  WorkFile& entries;    // the program's entries, appended after the kept part
  DayArchive* archive;  // synced before the log loses its lines; null without archiving
  LogType log_type;     // D'Bridge logs end with a 0x1A byte
  TempNames& names;
  platform::FileLock& new_log_lock;  // taken on the new log before the rename, held until exit
};

// Any failure stops the run with error 11, leaving the log unchanged.
void replace_log(const Replacement& r);

}  // namespace logweed
