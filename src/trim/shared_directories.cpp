#include "trim/shared_directories.h"

#include "core/errors.h"
#include "platform/file_trust.h"
#include "platform/fs.h"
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

void refuse_shared(const std::string& directory, const std::string& shown, const std::string& log_name) {
  // A directory that cannot be stat'ed is skipped here; the run stops
  // where it is actually used.
  const auto found = platform::other_writers_of_directory(directory);
  if (!found || found->kind == platform::OtherWriters::Kind::None) return;
  const platform::OtherWriters& writers = *found;
  stop_with_error(ErrorNumber::Untrusted,
                  shown + ": " + platform::writers_phrase(writers) + "; " + run_as_instead(writers, log_name));
}

}  // namespace

void refuse_shared_directories(const std::string& log_name) {
  if (platform::running_user() != 0) return;
  const std::string current = platform::current_directory();
  refuse_shared(".", current, log_name);
  const std::string log_directory = platform::directory_of(log_name);
  if (log_directory != ".") refuse_shared(log_directory, platform::absolute_path(log_directory), log_name);
  // The rename happens in the target's directory.
  if (const auto target = platform::resolve_target(log_name)) {
    const std::string target_directory = platform::directory_of(target->path);
    refuse_shared(target_directory, target_directory, log_name);
  }
}

}  // namespace logweed
