// Putting the new log in the log's place, the last step before the
// archiver. Nothing is deleted before the new log is complete and on disk:
// the new log takes the log's name in one rename (copied beside the log
// first when the log lies on another file system). A mailer that opens the
// log for each line it appends loses nothing: what it appends during the
// run is carried over into the new log, before the rename and after it,
// until the old file has been quiet for a moment. A log that another
// program renamed, replaced or cut short during the run is left to it.
#pragma once

#include <cstdint>

#include "core/log_type.h"
#include "platform/file_lock.h"

class DayArchive;
class KeptCopy;
class LogSource;
class WorkFile;
struct TempNames;

struct Replacement {
  LogSource& log;
  KeptCopy& kept;        // the new log and the copy of appended lines
  WorkFile& entries;     // the program's entries, appended behind the kept part
  DayArchive* archive;   // made whole on disk before the log loses its lines; null without archiving
  LogType log_type;      // D'Bridge logs end with the byte 0x1A
  TempNames& names;
  platform::FileLock& new_log_lock;  // taken on the new log before the rename, held to the run's end
};

// Any failure stops the run with error 11, the log as it was.
void replace_log(const Replacement& r);
