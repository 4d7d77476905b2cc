#include "trim/log_source.h"

#include <cerrno>

#include "core/error_detail.h"
#include "core/errors.h"
#include "platform/file_identity.h"
#include "platform/file_trust.h"
#include "platform/fs.h"
#include "text/line_form.h"

namespace logweed {

namespace {

std::string_view own_line_end(int fd, std::uint64_t length) {
  text::LineEndSearch search;
  platform::read_backwards(fd, length, [&search](std::string_view piece) {
    search.look_at(piece);
    return !search.told();
  });
  const std::string_view end = search.result();
  return end.empty() ? text::kCrLf : end;
}

// A symbolic link owned by another user could redirect the replacement to
// any file that user chooses.
void refuse_untrusted_link(const std::string& name) {
  const std::string reason = platform::untrusted_link_reason(name);
  if (!reason.empty()) stop_with_error(kErrLogOpen, file_in_directory(name) + ": " + reason + "; not followed");
}

// If the run cannot chown the replacement to the log's owner and group, the
// new log would belong to the user running the trim, and the program that
// writes the log could no longer append to it.
void refuse_unkeepable_owner(const std::string& name, const platform::Ownership& log) {
  const unsigned user = platform::running_user();
  if (platform::may_give_owner_and_group(log.uid, log.gid, user, platform::running_groups())) return;
  const std::string owner = platform::user_name(log.uid);
  const std::string group = platform::group_name(log.gid);
  std::string detail = name + ": owned by " + owner + ":" + group;
  if (log.uid == 0) {
    detail += "; run logweed as root";
  } else if (log.uid != user) {
    detail += "; run logweed as " + owner + " or root";
  } else {
    detail += " and this run is not in group " + group + "; run logweed as root, or as " + owner + " in group " + group;
  }
  stop_with_error(kErrLogOpen, detail);
}

}  // namespace

void take_lock(platform::FileLock& lock, int fd, const std::string& name) {
  const platform::LockOutcome outcome = lock.acquire(fd, kLockWaitMs);
  if (outcome == platform::LockOutcome::TimedOut)
    stop_with_error(kErrWorkFileWrite,
                    "lock on " + file_in_directory(name) + ": another run has held it for 10 minutes");
  if (outcome != platform::LockOutcome::Locked) stop_with_error(kErrWorkFileWrite, "lock on " + file_detail(name, errno));
}

void LogSource::open(const std::string& name, bool take_turns) {
  name_ = name;
  for (;;) {
    refuse_untrusted_link(name_);
    if (!platform::is_regular_file(name_)) stop_with_error(kErrLogMissing, missing_file_detail(name_));
    if (!file_.open(name_)) stop_with_error(kErrLogOpen, file_detail(name_, errno));
    if (!platform::ownership_of(file_.fd(), ownership_)) stop_with_error(kErrLogOpen, file_detail(name_, errno));
    refuse_unkeepable_owner(name_, ownership_);
    if (!take_turns) break;
    take_lock(lock_, file_.fd(), name_);
    if (platform::names_file(name_, true, file_.fd())) break;
    lock_.release();
  }
  const auto size = platform::file_length(file_.fd());
  starting_size_ = size ? static_cast<std::int64_t>(*size) : 0;
  line_end_ = own_line_end(file_.fd(), size.value_or(0));
}

void LogSource::check_read() const {
  if (file_.failed()) stop_with_error(kErrLogOpen, file_detail(name_, file_.error()));
}

void LogSource::rewind() {
  file_.resume();
  check_read();
  if (!file_.seek(0)) stop_with_error(kErrLogOpen, file_detail(name_, errno));
}

bool LogSource::changed_meanwhile() const {
  platform::FileIdentity read;
  platform::FileIdentity named;
  const bool same = platform::identity_of(file_.fd(), read) && platform::identity_of(name_, true, named) &&
                    named == read;
  return !same || read.size < file_.position();
}

void LogSource::check_unchanged() const {
  if (changed_meanwhile()) stop_with_error(kErrWorkFileWrite, changed_meanwhile_detail());
}

std::string LogSource::changed_meanwhile_detail() const {
  return file_in_directory(name_) + ": renamed, replaced or cut short by another program during the run";
}

bool LogSource::still_named(const std::string& target) const {
  platform::FileIdentity read;
  platform::FileIdentity named;
  const bool same = platform::identity_of(file_.fd(), read) && platform::identity_of(name_, true, named) &&
                    named == read && platform::names_file(target, false, file_.fd());
  return same && named.size >= file_.position();
}

}  // namespace logweed
