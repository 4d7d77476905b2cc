#include "trim/shared_directories.h"

#include "core/errors.h"
#include "platform/file_trust.h"
#include "platform/fs.h"
#include "platform/path_trust.h"
#include "platform/replace_file.h"

namespace logweed {

namespace {

// The user to run as instead: the directory's owner, else the log's owner.
std::string run_as_instead(const platform::OtherWriters& writers, const std::string& log_name) {
  if (writers.kind == platform::OtherWriters::Kind::Owner) return "run logweed as " + writers.name;
  const auto log = platform::ownership_of(log_name, true);
  if (log && log->uid != 0) return "run logweed as " + platform::user_name(log->uid);
  return "let root alone write it";
}

// Walks the absolute path from the root: the first directory on the way
// that others may change stops the run.
void refuse_on_the_way(const std::string& path, const std::string& log_name) {
  const auto found = platform::directory_on_the_way(path);
  if (!found) return;
  stop_with_error(ErrorNumber::Untrusted, found->path + ": " + platform::writers_phrase(found->writers) + "; " +
                                              run_as_instead(found->writers, log_name));
}

}  // namespace

void refuse_shared_directories(const std::string& log_name) {
  if (platform::running_user() != 0) return;
  refuse_on_the_way(platform::current_directory(), log_name);
  // The log's name as given (a link among the names on the way to it is
  // part of the path), then the file it resolves to, in whose directory
  // the rename happens.
  const auto named_directory = platform::resolve_target(platform::directory_of(log_name));
  if (named_directory) {
    const std::size_t slash = log_name.rfind('/');
    const std::string entry = slash == std::string::npos ? log_name : log_name.substr(slash + 1);
    refuse_on_the_way((named_directory->path == "/" ? "" : named_directory->path) + "/" + entry, log_name);
  }
  if (const auto target = platform::resolve_target(log_name)) refuse_on_the_way(target->path, log_name);
}

}  // namespace logweed
