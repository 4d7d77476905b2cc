#include "trim/day_archive_file.h"

#include "core/errors.h"
#include "platform/appended_file.h"
#include "trim/log_source.h"
#include "trim/stop_on.h"

namespace logweed {

void open_day_archive_file(platform::OutFile& out, const std::string& name, const LogSource& log) {
  const platform::Ownership& owner = log.ownership();
  // No more readable than the log for anyone but its owner, who always gets
  // read/write so the day's next run can append and the archiver can read,
  // even for a read-only log (0400).
  const unsigned mode = (owner.mode & 0666) | 0600;
  platform::AppendedFile opened =
      stop_on(platform::open_own_append(name, {mode, owner.uid, owner.gid}), ErrorNumber::ArchiveOpen, name);
  out.adopt(std::move(opened.fd), opened.length);
}

}  // namespace logweed
