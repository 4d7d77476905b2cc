// What the trim hands over to the archiver once the log is replaced, and
// the archives it checks before it writes a line: the day's file, open,
// and what every archive found or made beside it must be.
#pragma once

#include "archive/launch_archiver.h"
#include "core/settings.h"
#include "platform/directory.h"
#include "platform/found_file.h"

namespace logweed {

class DayArchive;
class LogSource;

// A found archive: the log's, the running user's or root's, one link in a
// run as root, neither the log nor the day's file under another name, and
// narrowed to the log's read and write bits.
platform::FoundFileRules archive_rules(const LogSource& log, const DayArchive& day);
// A compressed archive the run makes: no wider than the log, and its owner
// and group.
platform::NewFileLike archive_like(const LogSource& log);

// Throws error 12 when an archive the archiver would find there (or a
// compressed archive's undo record) must not be used, naming it, its owner
// and what is wrong: before the trim, while the log is as it was.
void refuse_found_archives(const Settings& settings, const LogSource& log, const DayArchive& day,
                           const platform::Directory& here);

}  // namespace logweed
