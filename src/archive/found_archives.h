// The archives an archiver finds beside the day's file, and the checks they
// pass before the run puts a line into them and after the archiver has
// made them: found files (platform/found_file.h), no wider than the log.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/directory.h"
#include "platform/found_file.h"
#include "platform/result.h"

namespace logweed {

struct Settings;

// A name a name-based archiver gives the archive it makes of "OLDLOG":
// OLDLOG, or OLDLOG and one extension (OLDLOG.zip, OLDLOG.7z, OLDLOG.arj).
// A compressed archive (OLDLOG.BK.gz) is none.
bool is_archivers_archive_name(std::string_view name);

// The names in dir that the configured archiver would use: for a stream
// compressor its archive and that archive's undo record, for any other
// archiver every name is_archivers_archive_name takes.
std::vector<std::string> archives_found(const Settings& settings, const platform::Directory& dir);

// Opens each of archives_found as a found file under rules, which narrows
// one wider than rules.narrow_to. Done, or the first refusal (its path the
// name), before the run has put a line anywhere.
[[nodiscard]] platform::Status check_found_archives(const Settings& settings, const platform::Directory& dir,
                                                    const platform::FoundFileRules& rules);

// After a name-based archiver ended: each archive name it left in dir must
// be a regular file of the running user's or root's, of one link, none of
// the run's other files, and is narrowed to rules.narrow_to. Empty when
// they all are; else what is wrong with the first that is not
// ("OLDLOG.zip has 2 links; ...").
std::string fault_in_made_archives(const platform::Directory& dir, const platform::FoundFileRules& rules);

// The rules for what an archiver made: those of a found archive, but only
// of the running user's or root's, and of one link.
platform::FoundFileRules made_archive_rules(platform::FoundFileRules found);

}  // namespace logweed
