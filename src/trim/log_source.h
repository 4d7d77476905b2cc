// The log being trimmed, open for reading: looked up, opened, and locked
// against other runs of the program, with what is known of it from the
// start: its length and the line end the program's own lines take.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_lock.h"
#include "platform/file_trust.h"
#include "platform/in_file.h"

class LogSource {
 public:
  LogSource() = default;
  LogSource(const LogSource&) = delete;
  LogSource& operator=(const LogSource&) = delete;

  // Opens the log by the name the user gave. With take_turns it waits (up
  // to 10 minutes) for another run that holds the log's lock; a run that
  // held it may have put a new log in its place meanwhile, so the name is
  // opened again until the file locked is the one the name stands for.
  // Throws error 0 (no such file), 1 (it cannot be opened, it is reached
  // through another user's symbolic link, or the new log could not be given
  // its owner and group) or 11 (the lock).
  void open(const std::string& name, bool take_turns);

  platform::InFile& file() { return file_; }
  const platform::InFile& file() const { return file_; }
  const std::string& name() const { return name_; }
  // The log's owner, group and permission bits, as it was opened.
  const platform::Ownership& ownership() const { return ownership_; }
  // The log's length when it was opened, before anything was read.
  std::int64_t starting_size() const { return starting_size_; }
  // How the program's own lines end: as the log's last line with a line
  // end does, CR LF when none has.
  std::string_view line_end() const { return line_end_; }

  // Throws error 1 when the log could not be read on.
  void check_read() const;
  // Reads the log again from its start; throws error 1 when it cannot.
  void rewind();

  // The name still stands for the file that was read, which is at least
  // as long as what was read of it: another program has not renamed,
  // replaced or cut it short meanwhile. target is the file the name leads
  // to once symbolic links are followed.
  bool still_named(const std::string& target) const;
  // Another program renamed, replaced or cut short the log since it was
  // opened: its name stands for another file now, or the file is shorter
  // than what was read of it.
  bool changed_meanwhile() const;
  // Throws error 11 when it has: the run must not act on what it read.
  void check_unchanged() const;
  std::string changed_meanwhile_detail() const;

 private:
  std::string name_;
  platform::InFile file_;
  platform::FileLock lock_;
  platform::Ownership ownership_;
  std::int64_t starting_size_ = 0;
  std::string_view line_end_;
};

// A run that holds a lock is waited for this long.
inline constexpr int kLockWaitMs = 10 * 60 * 1000;

// Locks the file open at fd for this run, waiting for another run that
// holds it; name is the file as the user named it, for the detail line.
// Throws error 11 when the wait runs out or the lock cannot be taken.
void take_lock(platform::FileLock& lock, int fd, const std::string& name);
