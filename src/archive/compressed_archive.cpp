#include "archive/compressed_archive.h"

#include "archive/undo_record.h"
#include "platform/file_identity.h"
#include "platform/fs.h"
#include "platform/signals.h"

namespace logweed {

namespace {

// The same wait as for the log's lock.
constexpr int kLockWaitMs = 10 * 60 * 1000;

// Why the file could not be opened: the system's reason, or what it is
// instead of a regular file ("it is a symbolic link").
std::string open_reason(const platform::SystemError& error) {
  return error.refused() ? "it " + error.reason() : error.reason();
}

}  // namespace

CompressedArchive::~CompressedArchive() {
  if (tracked_) {
    platform::undo_now();
    // The cut durable before the record goes; a removed file needs none.
    // Through the lock's descriptor, as the cut was: out_ may be closed.
    if (!created_) platform::sync_file(lock_).ignore();
  }
  out_.abandon();
  undo_.drop();
}

PackStatus CompressedArchive::open(const platform::Directory& dir, const std::string& name,
                                   const platform::NewFileLike& like, const platform::FoundFileRules& rules,
                                   const std::string& source, const platform::Fd& source_file) {
  dir_ = &dir;
  name_ = name;
  undo_ = UndoRecordFile(dir, name_, rules);
  for (;;) {
    platform::Result<platform::MadeOrFound> opened =
        platform::make_or_open_found(dir, name_, platform::Access::Append, like, rules);
    if (!opened) return "cannot open " + name_ + ": " + open_reason(opened.error());
    out_.adopt(std::move(opened->file.fd));  // out_ owns it: closed on a retry or at the end
    const platform::Status locked = lock_.acquire(out_, kLockWaitMs);
    if (!locked && locked.error().busy()) return name_ + ": another run has held its lock for 10 minutes";
    if (!locked) return "cannot lock " + name_ + ": " + locked.error().reason();
    // The previous holder may have removed it (a failed run that created it).
    if (!dir.names(name_, out_)) {
      lock_.release();
      continue;
    }
    // Measure under the lock: another run may have appended meanwhile, and
    // then the file is no longer ours to remove.
    const platform::Result<std::uint64_t> length = platform::file_length(out_);
    if (!length) return "cannot measure " + name_ + ": " + length.error().reason();
    base_ = *length;
    created_ = opened->created && base_ == 0;
    break;
  }
  if (PackStatus put_back = put_back_by_record(); !put_back) return put_back;
  if (PackStatus recorded = write_record(source, source_file); !recorded) return recorded;
  // Through the lock's descriptor, which stays open until the end, while
  // out_ is closed once the member is complete.
  platform::set_undo_at_stop({lock_, base_, name_, created_, &dir.fd()});
  tracked_ = true;
  return {};
}

// A record beside the archive is a run's that was ended while its
// compressor ran. While the day's file it packed is still there, its lines
// are still to be packed, so whatever that run added goes.
PackStatus CompressedArchive::put_back_by_record() {
  const platform::Result<std::optional<std::uint64_t>> cut = undo_.cut_back_length(base_, false);
  if (!cut) return undo_.name() + ": " + cut.error().reason();
  if (*cut) {
    // Durably cut back before the record goes, or a crash in between
    // would leave a member that the next one packs again.
    platform::Status done = out_.truncate_to(**cut);
    if (done) done = out_.sync();
    if (!done) return "cannot cut back " + name_ + ": " + done.error().reason();
    base_ = **cut;
  }
  undo_.remove_left();
  return {};
}

PackStatus CompressedArchive::write_record(const std::string& source, const platform::Fd& source_file) {
  const platform::Result<platform::FileIdentity> id = platform::identity_of(source_file);
  if (!id) return "cannot look at " + source + ": " + id.error().reason();
  if (const platform::Status written = undo_.write({base_, id->dev, id->ino, id->birth_ns, source}); !written)
    return "cannot write " + undo_.name() + ": " + written.error().reason();
  return {};
}

PackStatus CompressedArchive::keep_member(const std::string& compressor, const std::string& source,
                                          const std::function<platform::Status()>& remove_source) {
  const platform::Result<std::uint64_t> length = platform::file_length(out_);
  if (!length || *length <= base_) return compressor + " wrote nothing to " + name_;
  // Closed before anything is committed: a delayed write error is the
  // member's, and it is still put back.
  platform::Status written = out_.sync();
  if (written) written = out_.close();
  if (!written) return "cannot write " + name_ + " to disk: " + written.error().reason();
  // A new directory entry is durable only once its directory is synced;
  // where the file system cannot, the entry still holds.
  if (created_) dir_->sync().ignore();
  {
    const platform::HeldStopSignals held;
    if (const platform::Status removed = remove_source(); !removed)
      return "cannot remove " + source + " once packed: " + removed.error().reason() + "; " + name_ + " is as it was";
    platform::cancel_undo_at_stop();
    tracked_ = false;
  }
  // The day's file gone for good before the record that would cut the
  // member back goes too.
  dir_->sync().ignore();
  undo_.drop();
  return {};
}

}  // namespace logweed
