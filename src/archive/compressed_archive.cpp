#include "archive/compressed_archive.h"

#include <cerrno>
#include <cstring>

#include "archive/undo_record.h"
#include "platform/appended_file.h"
#include "platform/file_identity.h"
#include "platform/fs.h"
#include "platform/signals.h"

namespace logweed {

namespace {

// The same wait as for the log's lock.
constexpr int kLockWaitMs = 10 * 60 * 1000;

std::string open_reason(int err) {
  if (err == ELOOP) return "it is a symbolic link";
  if (err == ENXIO || err == EINVAL) return "it is not a regular file";
  return std::strerror(err);
}

}  // namespace

CompressedArchive::~CompressedArchive() {
  if (tracked_) {
    platform::undo_now();
    // The cut durable before the record goes; a removed file needs none.
    if (!created_) out_.sync();
  }
  out_.abandon();
  undo_.drop();
}

bool CompressedArchive::open(const std::string& name, const platform::ReplaceTarget& like, const std::string& source,
                             int source_fd, std::string& failure) {
  name_ = name;
  undo_ = UndoRecordFile(name_);
  for (;;) {
    bool created = false;
    const int fd = platform::open_appended_file(name_, like, created);
    if (fd < 0) {
      failure = "cannot open " + name_ + ": " + open_reason(errno);
      return false;
    }
    out_.adopt(fd);  // out_ owns fd: closed on a retry or at the end
    const platform::LockOutcome locked = lock_.acquire(fd, kLockWaitMs);
    if (locked == platform::LockOutcome::TimedOut) {
      failure = name_ + ": another run has held its lock for 10 minutes";
      return false;
    }
    if (locked != platform::LockOutcome::Locked) {
      failure = "cannot lock " + name_ + ": " + std::strerror(errno);
      return false;
    }
    // The previous holder may have removed it (a failed run that created it).
    if (!platform::names_file(name_, false, fd)) {
      lock_.release();
      continue;
    }
    // Measure under the lock: another run may have appended meanwhile, and
    // then the file is no longer ours to remove.
    const auto length = platform::file_length(fd);
    if (!length) {
      failure = "cannot measure " + name_ + ": " + std::strerror(errno);
      return false;
    }
    base_ = *length;
    created_ = created && base_ == 0;
    break;
  }
  if (!put_back_by_record(failure)) return false;
  if (!write_record(source, source_fd, failure)) return false;
  platform::set_undo_at_stop({out_.fd(), base_, name_, created_});
  tracked_ = true;
  return true;
}

// A record beside the archive is a run's that was ended while its
// compressor ran. While the day's file it packed is still there, its lines
// are still to be packed, so whatever that run added goes.
bool CompressedArchive::put_back_by_record(std::string& failure) {
  std::string problem;
  const auto cut = undo_.cut_back_length(base_, false, problem);
  if (!problem.empty()) {
    failure = undo_.name() + ": " + problem;
    return false;
  }
  if (cut) {
    // Durably cut back before the record goes, or a crash in between
    // would leave a member that the next one packs again.
    if (!out_.truncate_to(*cut) || !out_.sync()) {
      failure = "cannot cut back " + name_ + ": " + std::strerror(out_.error());
      return false;
    }
    base_ = *cut;
  }
  undo_.remove_left();
  return true;
}

bool CompressedArchive::write_record(const std::string& source, int source_fd, std::string& failure) {
  platform::FileIdentity id;
  if (!platform::identity_of(source_fd, id)) {
    failure = "cannot look at " + source + ": " + std::strerror(errno);
    return false;
  }
  int error = 0;
  if (!undo_.write({base_, id.dev, id.ino, source}, error)) {
    failure = "cannot write " + undo_.name() + ": " + std::strerror(error);
    return false;
  }
  return true;
}

bool CompressedArchive::keep_member(const std::string& compressor, const std::string& source,
                                    const std::function<int()>& remove_source, std::string& failure) {
  const auto length = platform::file_length(out_.fd());
  if (!length || *length <= base_) {
    failure = compressor + " wrote nothing to " + name_;
    return false;
  }
  if (!out_.sync()) {
    failure = "cannot write " + name_ + " to disk: " + std::strerror(out_.error());
    return false;
  }
  // A new directory entry is durable only once its directory is synced.
  if (created_) platform::sync_directory_of(name_);
  {
    const platform::HeldStopSignals held;
    if (const int err = remove_source(); err != 0) {
      failure = "cannot remove " + source + " once packed: " + std::strerror(err) + "; " + name_ + " is as it was";
      return false;
    }
    platform::cancel_undo_at_stop();
    tracked_ = false;
  }
  // The day's file gone for good before the record that would cut the
  // member back goes too.
  platform::sync_directory_of(source);
  undo_.drop();
  out_.close();
  return true;
}

}  // namespace logweed
