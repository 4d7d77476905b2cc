#include "trim/day_archive_file.h"

#include "core/error_detail.h"
#include "core/errors.h"
#include "platform/fs.h"
#include "trim/log_source.h"

namespace logweed {

void open_day_archive_file(platform::OutFile& out, const std::string& name, const LogSource& log) {
  const platform::Ownership& owner = log.ownership();
  // No more readable than the log for anyone but its owner, who always gets
  // read/write so the day's next run can append and the archiver can read,
  // even for a read-only log (0400).
  const unsigned mode = (owner.mode & 0666) | 0600;
  const platform::AppendOpen opened = platform::open_own_append(name, {mode, owner.uid, owner.gid});
  if (!opened.refused.empty()) stop_with_error(kErrArchiveOpen, file_in_directory(name) + ": " + opened.refused);
  if (opened.fd < 0) stop_with_error(kErrArchiveOpen, file_detail(name, opened.error));
  out.adopt(opened.fd, opened.length);
}

}  // namespace logweed
