#include "trim/day_archive_file.h"

#include "core/errors.h"
#include "trim/log_source.h"
#include "trim/stop_on.h"

namespace logweed {

unsigned day_archive_mode(const LogSource& log) {
  // No more readable than the log for anyone but its owner, who always gets
  // read/write so the day's next run can append and the archiver can read,
  // even for a read-only log (0400).
  return (log.ownership().mode & 0666) | 0600;
}

platform::FoundFileRules day_archive_rules(const LogSource& log) {
  platform::FoundFileRules rules = log.found_file_rules();
  // The log under the day file's name is told apart below.
  rules.taken.clear();
  rules.narrow_to = day_archive_mode(log);
  return rules;
}

bool open_day_archive_file(platform::OutFile& out, const platform::Directory& dir, const std::string& name,
                           const LogSource& log) {
  const platform::Ownership& owner = log.ownership();
  platform::MadeOrFound opened =
      stop_on(platform::make_or_open_found(dir, name, platform::Access::ReadAppend,
                                           {day_archive_mode(log), owner.uid, owner.gid}, day_archive_rules(log)),
              ErrorNumber::ArchiveOpen, name);
  out.adopt(std::move(opened.file.fd), opened.file.facts.size);
  return opened.created;
}

}  // namespace logweed
