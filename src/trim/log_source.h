// The log being trimmed, open for reading: checked, opened and locked
// against other runs, with the facts known at the start: its size and the
// line end for the program's own lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "platform/directory.h"
#include "platform/file_lock.h"
#include "platform/file_trust.h"
#include "platform/found_file.h"
#include "platform/in_file.h"
#include "platform/replace_file.h"

namespace logweed {

// What a run that began as root knows of the log before it opens it as the
// user it works as (main/working_user.h): whose log it took it for (the
// user the run now works as, or root), and why it left it alone, if it did.
struct LogExpectation {
  bool began_as_root = false;
  unsigned owner = 0;  // the log must be this user's
  // Set when another user's DBRIDGE.PRM named the log: that user's name,
  // for the detail line of a log that is not theirs.
  std::string named_by;
  // The log's own stop, met when the run looked at it as root (a log of
  // more than one link, an owner without a passwd entry): met again here,
  // in the place the log's errors take.
  std::optional<ErrorStop> refusal;
};

class LogSource {
 public:
  LogSource() = default;
  LogSource(const LogSource&) = delete;
  LogSource& operator=(const LogSource&) = delete;

  // Opens the log by the name the user gave: the directory it lies in (a
  // symbolic link's target's) is opened once, and the log and everything
  // done to it later go through that directory's descriptor. With
  // take_turns it waits (up to 10 minutes) for another run holding the
  // log's lock; that run may have replaced the log meanwhile, so the name
  // is reopened until the locked file is the one the name refers to.
  // Throws error 0 (no such file), 1 (cannot be opened, reached through
  // another user's symbolic link, of more than one link in a run as root,
  // or a replacement could not be given its owner and group) or 11
  // (locking failed). In a run that began as root the log must be the
  // expected owner's (error 1): the file whose owner the run took, or one
  // of the same owner that another run put in its place meanwhile. origin
  // ends the detail line of a log that is not there or cannot be opened:
  // where its name came from, when not from the command line.
  void open(const std::string& name, bool take_turns, const LogExpectation& expect = {},
            const std::string& origin = {});

  platform::InFile& file() { return file_; }
  [[nodiscard]] const platform::InFile& file() const { return file_; }
  [[nodiscard]] const std::string& name() const { return name_; }
  // The log's owner, group and mode at open time.
  [[nodiscard]] const platform::Ownership& ownership() const { return ownership_; }
  // The directory the log (a link's target) lies in, and its name there.
  [[nodiscard]] const platform::Directory& directory() const { return directory_; }
  [[nodiscard]] const std::string& entry() const { return entry_; }
  // The log's absolute path, links resolved, as the run opened it.
  [[nodiscard]] const std::string& target_path() const { return target_path_; }
  // What its replacement takes: the path, and the log's permission bits,
  // owner and group now.
  [[nodiscard]] platform::ReplaceTarget replace_target() const;
  // The checks a file the run finds beside the log passes (found_file.h):
  // the running user's, the log owner's or root's, one link in a run as
  // root, and not the log under another name.
  [[nodiscard]] platform::FoundFileRules found_file_rules() const;
  // The log's size at open time, before anything was read.
  [[nodiscard]] std::int64_t starting_size() const { return starting_size_; }
  // The line end for the program's own lines: that of the log's last
  // terminated line, or CR LF when there is none.
  [[nodiscard]] std::string_view line_end() const { return line_end_; }

  // Throws error 1 if reading the log failed.
  void check_read() const;
  // Reads the log again from its start; throws error 1 when it cannot.
  void rewind();

  // True when the name still refers to the file that was read, in the
  // directory it was found in, and that file is at least as long as what
  // was read: no other program has renamed, replaced or truncated it
  // meanwhile.
  [[nodiscard]] bool still_named() const;
  // True when another program renamed, replaced or truncated the log since
  // it was opened: the name refers to another file, or the file is shorter
  // than what was read.
  [[nodiscard]] bool changed_meanwhile() const;
  // Throws error 11 if it has: the run must not act on stale data.
  void check_unchanged() const;
  [[nodiscard]] std::string changed_meanwhile_detail() const;

 private:
  void open_in_its_directory();

  std::string name_;
  platform::Directory directory_;
  std::string entry_;
  std::string target_path_;
  platform::InFile file_;
  platform::FileLock lock_;
  platform::Ownership ownership_;
  std::int64_t starting_size_ = 0;
  std::string_view line_end_;
};

// How long to wait for another run holding a lock.
inline constexpr int kLockWaitMs = 10 * 60 * 1000;

// Locks the open file, waiting for another run that holds it; name (as
// the user gave it) is for the detail line. Throws error 11 when the wait
// times out or the lock cannot be taken.
void take_lock(platform::FileLock& lock, const platform::Fd& file, const std::string& name);

}  // namespace logweed
