#include "trim/day_archive.h"

#include "archive/undo_record.h"
#include "core/error_detail.h"
#include "core/errors.h"
#include "platform/file_identity.h"
#include "platform/fs.h"
#include "platform/replace_file.h"
#include "platform/signals.h"
#include "trim/day_archive_file.h"
#include "trim/log_source.h"
#include "trim/stop_on.h"

namespace logweed {

namespace {

bool is_the_log(const platform::Fd& file, const LogSource& log) {
  const auto facts = platform::stat_of(file);
  const auto log_facts = platform::stat_of(log.file());
  return facts && log_facts && facts->same_file(*log_facts);
}

}  // namespace

DayArchive::~DayArchive() {
  // Discard buffered lines too, then roll back what this run wrote.
  out_.abandon();
  put_back();
  undo_.drop();
}

void DayArchive::count_only(const std::string& name) {
  name_ = name;
  counting_ = true;
  out_.open_counting();
}

void DayArchive::open(const std::string& name, const LogSource& log, const platform::Directory& dir) {
  name_ = name;
  dir_ = &dir;
  undo_ = UndoRecordFile(dir, name_, log.found_file_rules());
  note_log(log);
  bool existed = false;
  for (;;) {
    existed = !open_day_archive_file(out_, dir, name_, log);
    try {
      // The log's removed lines would be appended to the log itself.
      // (Under the log's own name, or another name of the log's file.)
      if (is_the_log(out_, log))
        stop_with_error(ErrorNumber::ArchiveOpen,
                        file_in_directory(name_) + ": is the log being trimmed; name the log otherwise");
      take_lock(lock_, out_, name_);
      // Reopen to get the length the previous holder left.
      if (dir.names(name_, lock_)) {
        open_day_archive_file(out_, dir, name_, log);
        if (dir.names(name_, out_)) break;
      }
    } catch (...) {
      // Whatever stopped the run here (out of descriptors for the lock, out
      // of memory), remove a file this run created, unless another run has
      // taken it meanwhile.
      if (!existed) {
        if (lock_.held()) {
          platform::remove_made_file(dir, name_, lock_);
        } else {
          platform::remove_made_file(dir, name_, out_);
        }
      }
      throw;
    }
    lock_.release();
  }
  // From here on, any exit rolls the file back.
  track(!existed && out_.bytes_written() == 0);
  put_back_by_record();
  // A file rolled back to empty counts as created by this run, so a stop
  // removes it.
  track(created_ || out_.bytes_written() == 0);
}

void DayArchive::track(bool created) {
  base_ = out_.bytes_written();
  created_ = created;
  platform::set_undo_at_stop({lock_, base_, name_, created_, &dir_->fd()});
  tracked_ = true;
}

void DayArchive::note_log(const LogSource& log) {
  const platform::FileIdentity id = stop_on(platform::identity_of(log.file()), ErrorNumber::ArchiveOpen, log.name());
  record_.archive_length = 0;
  record_.source_device = id.dev;
  record_.source_inode = id.ino;
  record_.source_birth_ns = id.birth_ns;
  record_.source_path = log.target_path();
}

// Recovery: applies and removes an undo record left by a run that could not
// roll back (killed, or a power failure).
void DayArchive::put_back_by_record() {
  // The log it names never replaced: its lines are still there.
  platform::Result<std::optional<std::uint64_t>> found = undo_.cut_back_length(out_.bytes_written(), true);
  // A record that is no file of the run's own names its owner and what is
  // wrong; one that cannot be read is the archive's fault.
  if (!found && found.error().refused()) stop_on(found.error(), ErrorNumber::Untrusted, undo_.name());
  const std::optional<std::uint64_t> cut = stop_on(std::move(found), ErrorNumber::ArchiveOpen, undo_.name());
  if (cut) {
    // Truncate durably before removing the record, or a crash in between
    // would leave those lines duplicated.
    stop_on(out_.truncate_to(*cut), ErrorNumber::ArchiveOpen, name_);
    track(created_ || *cut == 0);
    stop_on(out_.sync(), ErrorNumber::ArchiveOpen, name_);
  }
  undo_.remove_left();
}

void DayArchive::write(std::string_view bytes) {
  if (!undo_.written() && !counting_ && !bytes.empty()) write_record();
  out_.write_line(bytes);
}

void DayArchive::take_back() { stop_on(out_.truncate_to(base_), ErrorNumber::WorkFileWrite, name_); }

void DayArchive::write_record() {
  record_.archive_length = base_;
  stop_on(undo_.write(record_), ErrorNumber::WorkFileWrite, undo_.name());
}

void DayArchive::sync_and_close() {
  stop_on(out_.sync(), ErrorNumber::WorkFileWrite, name_);
  stop_on(out_.close(), ErrorNumber::WorkFileWrite, name_);
}

void DayArchive::keep() {
  if (tracked_) platform::cancel_undo_at_stop();
  tracked_ = false;
  undo_.drop();
}

void DayArchive::remove_empty() {
  keep();
  out_.abandon();
  // One left behind is empty, and the next run of the day appends to it.
  if (!counting_) dir_->remove(name_).ignore();
}

platform::Status DayArchive::remove_packed() {
  keep();
  out_.abandon();
  // A name swapped since the run wrote the file is not the run's to remove.
  if (!dir_->names(name_, lock_)) return {};
  if (platform::Status removed = dir_->remove(name_); !removed) return removed;
  // Where the file system cannot sync a directory, the removal still holds.
  dir_->sync().ignore();
  return {};
}

void DayArchive::put_back() {
  if (!tracked_) return;
  platform::undo_now();
  tracked_ = false;
}

}  // namespace logweed
