#include "trim/log_source.h"

#include "core/error_detail.h"
#include "core/errors.h"
#include "platform/clock.h"
#include "platform/file_identity.h"
#include "platform/file_trust.h"
#include "platform/fs.h"
#include "text/line_form.h"
#include "trim/stop_on.h"

namespace logweed {

namespace {

std::string_view own_line_end(const platform::InFile& log, std::uint64_t length) {
  text::LineEndSearch search;
  // An end that cannot be read leaves what was found so far, or CR LF.
  platform::read_backwards(log, length, [&search](std::string_view piece) {
    search.look_at(piece);
    return !search.told();
  }).ignore();
  const std::string_view end = search.result();
  return end.empty() ? text::kCrLf : end;
}

// A symbolic link owned by another user could redirect the replacement to
// any file that user chooses.
void refuse_untrusted_link(const std::string& name) {
  const std::string reason = platform::untrusted_link_reason(name);
  if (!reason.empty())
    stop_with_error(ErrorNumber::LogOpen, file_in_directory(name) + ": " + reason + "; not followed");
}

// In a run that began as root the log must still be the user's whose log
// the run took it for: a log that changed hands would have the run work as
// the wrong user. (The run works as its owner, so another run that
// replaced it meanwhile made the new log that owner's too.)
void refuse_unexpected_owner(const std::string& name, const platform::Ownership& log, const LogExpectation& expect) {
  if (!expect.began_as_root || log.uid == expect.owner) return;
  std::string detail = file_in_directory(name) + ": owned by " + platform::user_name(log.uid) + ", not by " +
                       platform::user_name(expect.owner);
  detail += expect.named_by.empty() ? ", whom this run works as" : ", whose DBRIDGE.PRM names it";
  stop_with_error(ErrorNumber::LogOpen, detail);
}

// If the run cannot chown the replacement to the log's owner and group, the
// new log would belong to the user running the trim, and the program that
// writes the log could no longer append to it.
void refuse_unkeepable_owner(const std::string& name, const platform::Ownership& log, bool began_as_root) {
  const unsigned user = platform::running_user();
  if (platform::may_give_owner_and_group(log.uid, log.gid, user, platform::running_groups())) return;
  const std::string owner = platform::user_name(log.uid);
  const std::string group = platform::group_name(log.gid);
  std::string detail = name + ": owned by " + owner + ":" + group;
  if (began_as_root) {
    // Root works as the owner, with the owner's groups: none holds it.
    detail += ", and " + owner + " is not in group " + group + ", which the new log could not keep";
  } else if (log.uid == 0) {
    detail += "; run logweed as root";
  } else if (log.uid != user) {
    detail += "; run logweed as " + owner + " or root";
  } else {
    detail += " and this run is not in group " + group + "; run logweed as root, or as " + owner + " in group " + group;
  }
  stop_with_error(ErrorNumber::LogOpen, detail);
}

// In a run as root, a log of more than one link could be another name of
// any file root may write (a root file linked under the log's name).
void refuse_more_links(const std::string& name, const platform::FileStat& log) {
  if (platform::running_user() != 0 || log.links <= 1) return;
  stop_with_error(ErrorNumber::LogOpen, file_in_directory(name) + ": owned by " + platform::user_name(log.uid) +
                                            ", with " + std::to_string(log.links) +
                                            " links; a run as root trims a log of one link only");
}

// Opens the log without blocking: a FIFO put there since the look would
// hang the open. A lease another run holds on the log while it carries
// lines over (its new log is this run's log) makes such an open fail with
// EWOULDBLOCK instead of waiting; it is let go within moments, and the
// kernel's lease-break time ends it at the latest.
platform::Result<platform::Fd> open_without_blocking(const platform::Directory& dir, const std::string& entry) {
  constexpr int kLeaseWaitMs = 60 * 1000;
  for (int waited = 0;; ++waited) {
    platform::Result<platform::Fd> opened = dir.open_file(entry, platform::Access::Read, true);
    if (opened || !opened.error().busy() || waited >= kLeaseWaitMs) return opened;
    platform::sleep_ms(1);
  }
}

// How often a log that changes between being named and being opened is
// looked for again before the run gives up.
constexpr int kOpenTries = 10;

}  // namespace

void take_lock(platform::FileLock& lock, const platform::Fd& file, const std::string& name) {
  platform::Status locked = lock.acquire(file, kLockWaitMs);
  if (!locked && locked.error().busy())
    stop_with_error(ErrorNumber::WorkFileWrite,
                    "lock on " + file_in_directory(name) + ": another run has held it for 10 minutes");
  stop_on(std::move(locked), ErrorNumber::WorkFileWrite, name, "lock on ");
}

void LogSource::open_in_its_directory() {
  for (int tries = 0;; ++tries) {
    // A symbolic link is replaced at its target, so the target's directory
    // is the log's; otherwise the name's own, reached as the name is (a
    // current directory removed meanwhile still has its parent).
    const auto named = platform::stat_of(name_, false);
    const bool link = named && named->symbolic_link();
    const auto target = platform::resolve_target(name_);
    if (link && !target) stop_on(target.error(), ErrorNumber::LogOpen, name_);
    const std::string& path = link ? target->path : name_;
    const std::size_t slash = path.rfind('/');
    entry_ = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    directory_ = stop_on(platform::Directory::open(directory), ErrorNumber::LogOpen, name_);
    target_path_ = target ? target->path : platform::absolute_path(name_);
    platform::Fd opened = stop_on(open_without_blocking(directory_, entry_), ErrorNumber::LogOpen, name_);
    const platform::FileStat facts = stop_on(platform::stat_of(opened), ErrorNumber::LogOpen, name_);
    // Still the file the name leads to: nothing re-pointed on the way.
    if (facts.regular() && platform::names_file(name_, true, opened)) {
      file_.adopt(std::move(opened));
      refuse_more_links(name_, facts);
      return;
    }
    if (tries == kOpenTries)
      stop_with_error(ErrorNumber::LogOpen, file_in_directory(name_) + ": changed each time it was opened");
  }
}

void LogSource::open(const std::string& name, bool take_turns, const LogExpectation& expect,
                     const std::string& origin) {
  name_ = name;
  if (expect.refusal) throw *expect.refusal;  // trim_log meets it first
  for (;;) {
    try {
      refuse_untrusted_link(name_);
      if (!platform::is_regular_file(name_)) stop_with_error(ErrorNumber::LogMissing, missing_file_detail(name_));
      open_in_its_directory();
      ownership_ = stop_on(platform::ownership_of(file_), ErrorNumber::LogOpen, name_);
      refuse_unexpected_owner(name_, ownership_, expect);
      refuse_unkeepable_owner(name_, ownership_, expect.began_as_root);
    } catch (ErrorStop& stop) {
      // A name DBRIDGE.PRM gave: every line about it says where it came from.
      stop.detail += origin;
      throw;
    }
    if (!take_turns) break;
    take_lock(lock_, file_, name_);
    if (platform::names_file(name_, true, file_) && directory_.names(entry_, file_)) break;
    lock_.release();
  }
  const auto size = platform::file_length(file_);
  const std::uint64_t length = size ? *size : 0;
  starting_size_ = static_cast<std::int64_t>(length);
  line_end_ = own_line_end(file_, length);
}

platform::ReplaceTarget LogSource::replace_target() const {
  const platform::FileStat facts = stop_on(platform::stat_of(file_), ErrorNumber::WorkFileWrite, name_);
  return platform::ReplaceTarget{target_path_, facts.permissions(), facts.uid, facts.gid};
}

platform::FoundFileRules LogSource::found_file_rules() const {
  platform::FoundFileRules rules;
  rules.owners = {platform::running_user(), ownership_.uid};
  rules.one_link = platform::running_user() == 0;
  if (const auto facts = platform::stat_of(file_)) rules.taken.push_back({*facts, "the log being trimmed"});
  return rules;
}

void LogSource::check_read() const { stop_on(file_.status(), ErrorNumber::LogOpen, name_); }

void LogSource::rewind() {
  file_.resume();
  check_read();
  stop_on(file_.seek(0), ErrorNumber::LogOpen, name_);
}

bool LogSource::changed_meanwhile() const {
  const auto read = platform::identity_of(file_);
  const auto named = platform::identity_of(name_, true);
  const bool same = read && named && *named == *read;
  return !same || read->size < file_.position();
}

void LogSource::check_unchanged() const {
  if (changed_meanwhile()) stop_with_error(ErrorNumber::WorkFileWrite, changed_meanwhile_detail());
}

// Lists several causes because changed_meanwhile does not tell them apart.
std::string LogSource::changed_meanwhile_detail() const {
  return file_in_directory(name_) + ": renamed, replaced or cut short by another program during the run";
}

bool LogSource::still_named() const {
  const auto read = platform::identity_of(file_);
  const auto named = platform::identity_of(name_, true);
  const bool same = read && named && *named == *read && directory_.names(entry_, file_);
  return same && named->size >= file_.position();
}

}  // namespace logweed
