#include "main/working_user.h"

#include <utility>

#include "config/config_file.h"
#include "config/dbridge_log.h"
#include "config/dos_path.h"
#include "core/error_detail.h"
#include "platform/change_user.h"
#include "platform/file_trust.h"
#include "platform/looked_at_file.h"

namespace logweed {

namespace {

std::string reason_of(const platform::SystemError& error) {
  return error.refused() ? error.reason() : std::string(error.op) + ": " + error.reason();
}

// Becomes the account for good, or stops the run at once: after a failed
// step the process may be half changed, and nothing more may be read.
void become(const platform::Account& account, const std::string& whose) {
  const platform::Result<std::vector<unsigned>> groups = platform::groups_of(account);
  if (!groups)
    stop_with_error(ErrorNumber::LogOpen, whose + ": the groups of its owner " + account.name +
                                              " cannot be learnt: " + reason_of(groups.error()));
  const platform::Status became = platform::become_user(account, *groups);
  if (!became)
    stop_with_error(ErrorNumber::LogOpen,
                    whose + ": cannot work as its owner " + account.name + ": " + reason_of(became.error()));
}

// Looks at the log as root and, when it is another user's, becomes that
// user. A log that cannot be looked at, or is no regular file, leaves the
// run root: the trim meets the same fault when it opens the log, and
// stops there.
void take_log_owner(const std::string& log_name, WorkingUser& user) {
  const platform::Result<platform::LookedAtFile> looked = platform::look_at_through_trusted_links(log_name);
  if (!looked || !looked->is_regular()) return;
  const std::string shown = file_in_directory(log_name);
  const unsigned owner = looked->ownership.uid;
  // Another name of the file could be a file of root's that its owner
  // cannot read, or a file of another user's.
  if (looked->links != 1) {
    user.log.refusal = ErrorStop{ErrorNumber::LogOpen, shown + ": owned by " + platform::user_name(owner) + ", with " +
                                                           std::to_string(looked->links) +
                                                           " links; a run as root trims a log of one link only"};
    return;
  }
  if (owner == 0) return;
  const platform::Result<platform::Account> account = platform::account_of(owner);
  if (!account) {
    user.log.refusal =
        ErrorStop{ErrorNumber::LogOpen,
                  shown + ": owned by uid " + std::to_string(owner) + ", " +
                      (account.error().refused() ? std::string("who has no passwd entry")
                                                 : "whose passwd entry cannot be read: " + reason_of(account.error())) +
                      "; a run as root works as the log's owner"};
    return;
  }
  become(*account, shown);
  user.account = *account;
  user.log.owner = owner;
}

}  // namespace

WorkingUser take_working_user(const CommandLine& line) {
  WorkingUser user;
  if (!platform::running_as_root()) return user;
  user.log.began_as_root = true;
  // A wrong command line names no log: the run stays root and reads only
  // root's files, for the errors it shows.
  if (line.action != Action::Trim) return user;
  const std::optional<LogType> type = select_log_type(line.type);
  if (!type) return user;
  if (line.form == ArgumentForm::Plain) {
    take_log_owner(line.log_name, user);
    return user;
  }
  if (*type != LogType::DB) return user;
  platform::Result<DbridgePrmFile, ErrorStop> looked = look_at_dbridge_prm();
  if (!looked) return user;
  const unsigned prm_owner = looked->looked.ownership.uid;
  if (prm_owner != 0) {
    // Another user's: read only as that user, and the log it names must be
    // that user's too. Without a passwd entry its owner cannot be worked
    // as, and root refuses the file as another user's.
    const platform::Result<platform::Account> account = platform::account_of(prm_owner);
    if (!account) return user;
    become(*account, file_in_directory(looked->name));
    user.account = *account;
    user.log.owner = prm_owner;
    user.log.named_by = account->name;
    user.prm = *looked;
    return user;
  }
  platform::Result<std::string, ErrorStop> text = read_dbridge_prm_text(*looked);
  if (!text) return user;
  const DbridgeParams params = parse_dbridge_prm(*text);
  user.prm = *looked;
  user.prm_text = std::move(text).value();
  if (!params.days_fault.empty()) return user;
  // Only a LOGWEED.CFG of root's is read as root; its DRIVE lines find the
  // log whose owner the run becomes, who then reads LOGWEED.CFG again.
  const std::vector<DosDrive> drives = is_dos_path(params.log_file_name) ? read_drive_lines() : std::vector<DosDrive>{};
  const platform::Result<DbridgeLog, ErrorStop> log = find_dbridge_log(params, looked->name, drives);
  if (log) take_log_owner(log->path, user);
  return user;
}

std::optional<ErrorStop> read_dbridge_prm_as(Settings& settings, const WorkingUser& user) {
  if (!user.prm) return read_dbridge_prm(settings);
  if (user.prm_text) return apply_dbridge_prm(settings, *user.prm_text, user.prm->name);
  platform::Result<std::string, ErrorStop> text = read_dbridge_prm_text(*user.prm);
  if (!text) return std::move(text).error();
  return apply_dbridge_prm(settings, *text, user.prm->name);
}

}  // namespace logweed
