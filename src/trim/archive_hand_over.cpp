/*
 * Derives, from the log's ownership and the day's archive file, the conditions that found and
 * newly made archives have to meet, and applies them to the directory before the trim.
 */
#include "trim/archive_hand_over.h"

#include "archive/found_archives.h"
#include "core/errors.h"
#include "trim/day_archive.h"
#include "trim/log_source.h"
#include "trim/stop_on.h"

namespace logweed {

platform::FoundFileRules archive_rules(const LogSource& log, const DayArchive& day) {
  platform::FoundFileRules rules = log.found_file_rules();
  // The facts come from the open descriptor, not from the name. If they cannot be read, this entry
  // is left out and the log's own rules still apply.
  if (const auto facts = platform::stat_of(day.file()))
    rules.taken.push_back({*facts, "the day's archive file " + day.name()});
  // Masking drops execute and set-id bits: a log of mode 0750 gives 0640.
  rules.narrow_to = log.ownership().mode & 0666;
  return rules;
}

platform::NewFileLike archive_like(const LogSource& log) {
  const platform::Ownership& owner = log.ownership();
  return platform::NewFileLike{owner.mode & 0666, owner.uid, owner.gid};
}

void refuse_found_archives(const Settings& settings, const LogSource& log, const DayArchive& day,
                           const platform::Directory& here) {
  const platform::Status checked = check_found_archives(settings, here, archive_rules(log, day));
  // Only a refusal stops the run here; a file that cannot be opened is the
  // archiver's to meet.
  if (!checked && checked.error().refused()) stop_on(checked.error(), ErrorNumber::Untrusted, checked.error().path);
}

}  // namespace logweed
