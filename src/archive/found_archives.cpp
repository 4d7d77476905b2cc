/*
 * Finds an archiver's archives by name and checks each one by opening it read-only under the
 * caller's rules. The name test drives both the listing made before a run and the check made after
 * a name-based archiver ends. Both checks stop at the first file refused and pass over one that
 * has vanished since the listing.
 */
#include "archive/found_archives.h"

#include <algorithm>

#include "archive/stream_compressor.h"
#include "archive/undo_record.h"
#include "core/settings.h"
#include "platform/file_trust.h"

namespace logweed {

namespace {

// Must stay the same word archiver_arguments passes to the archiver, or the archives it makes
// would go unmatched and unchecked.
constexpr std::string_view kArchiveBase = "OLDLOG";

}  // namespace

bool is_archivers_archive_name(std::string_view name) {
  if (name.substr(0, kArchiveBase.size()) != kArchiveBase) return false;
  const std::string_view rest = name.substr(kArchiveBase.size());
  if (rest.empty()) return true;
  // For "OLDLOG.BK.gz" the rest is ".BK.gz", whose second dot at index 3 rules it out; a bare
  // "OLDLOG." fails on size.
  return rest.size() > 1 && rest.front() == '.' && rest.find('.', 1) == std::string_view::npos;
}

std::vector<std::string> archives_found(const Settings& settings, const platform::Directory& dir) {
  std::vector<std::string> names;
  if (const auto compressor = stream_compressor_of(settings.archiver_path)) {
    const std::string archive = compressed_archive_name(settings.archive_name, *compressor);
    for (const std::string& name : {archive, undo_record_name(archive)}) {
      if (dir.has(name)) names.push_back(name);
    }
    return names;
  }
  // A directory that cannot be listed holds nothing the run can check; the
  // archiver meets what is there.
  platform::Result<std::vector<std::string>> listed = dir.names();
  if (!listed) return names;
  for (std::string& name : *listed) {
    if (is_archivers_archive_name(name)) names.push_back(std::move(name));
  }
  // Sorted so that the refusal reported first does not depend on the directory's own order.
  std::sort(names.begin(), names.end());
  return names;
}

platform::Status check_found_archives(const Settings& settings, const platform::Directory& dir,
                                      const platform::FoundFileRules& rules) {
  for (const std::string& name : archives_found(settings, dir)) {
    platform::Result<platform::FoundFile> found = platform::open_found_file(dir, name, platform::Access::Read, rules);
    // Gone since it was listed: nothing to check.
    if (!found && !found.error().missing()) return std::move(found).error();
  }
  return {};
}

platform::FoundFileRules made_archive_rules(platform::FoundFileRules found) {
  // Replaces the owner list rather than adding to it; the other rules, narrow_to among them, carry
  // over.
  found.owners = {platform::running_user()};
  found.one_link = true;
  return found;
}

std::string fault_in_made_archives(const platform::Directory& dir, const platform::FoundFileRules& rules) {
  platform::Result<std::vector<std::string>> listed = dir.names();
  // Unlike in archives_found, a failed listing is a fault here.
  if (!listed) return "cannot look at " + dir.path() + ": " + listed.error().reason();
  std::sort(listed->begin(), listed->end());
  for (const std::string& name : *listed) {
    if (!is_archivers_archive_name(name)) continue;
    const platform::Result<platform::FoundFile> made =
        platform::open_found_file(dir, name, platform::Access::Read, rules);
    if (!made && !made.error().missing()) return name + " " + made.error().reason();
  }
  return {};
}

}  // namespace logweed
