#include "trim/day_archive.h"

#include <cerrno>

#include "core/error_detail.h"
#include "core/errors.h"
#include "platform/file_identity.h"
#include "platform/fs.h"
#include "platform/in_file.h"
#include "platform/signals.h"
#include "text/line_form.h"
#include "trim/log_source.h"

namespace {

// True when the archive file holds nothing but the log's own first lines:
// a run that stopped before the log was replaced left them, and they are
// still in the log, so this run archives them again. Lines the log no
// longer has (a run of the day that completed, whose archiver may not have
// taken them) never are.
bool archive_repeats_log_start(const std::string& archive_name, const std::string& log_name) {
  platform::InFile archive;
  platform::InFile log;
  if (!archive.open(archive_name) || !log.open(log_name)) return false;
  std::string a_scratch, l_scratch;
  std::string_view a_raw, l_raw;
  bool any = false;
  while (archive.next_line(a_raw)) {
    if (!log.next_line(l_raw)) return false;
    bool a_lf = false, l_lf = false;
    const std::string_view a = text::line_body(a_raw, a_scratch, a_lf);
    const std::string_view l = text::line_body(l_raw, l_scratch, l_lf);
    // A run stopped in the middle of writing may have left half a line.
    if (a_lf ? a != l : l.substr(0, a.size()) != a) return false;
    any = true;
  }
  return any && !archive.failed() && !log.failed();
}

}  // namespace

DayArchive::~DayArchive() {
  // Buffered lines and all: what this run wrote goes.
  out_.abandon();
  put_back();
}

void DayArchive::count_only(const std::string& name) {
  name_ = name;
  counting_ = true;
  out_.open_counting();
}

void DayArchive::open(const std::string& name, const LogSource& log) {
  name_ = name;
  bool created = false;
  for (;;) {
    platform::FileIdentity before;
    const bool existed = platform::identity_of(name_, false, before);
    if (!out_.open_append(name_)) stop_with_error(kErrArchiveOpen, file_detail(name_, errno));
    // Its old lines would land in itself, behind the kept ones.
    if (platform::names_file(log.name(), true, out_.fd()))
      stop_with_error(kErrArchiveOpen, file_in_directory(name_) + ": is the log being trimmed; name the log otherwise");
    try {
      take_lock(lock_, out_.fd(), name_);
    } catch (const ErrorStop&) {
      // No lock (no descriptor left for it): a file this run made goes
      // again, unless another run has taken it meanwhile.
      if (!existed) platform::remove_made_file(name_, out_.fd());
      throw;
    }
    // Opened again for the length the last holder left.
    if (platform::names_file(name_, false, lock_.fd())) {
      if (!out_.open_append(name_)) {
        const int error = errno;
        if (!existed) platform::remove_made_file(name_, lock_.fd());
        stop_with_error(kErrArchiveOpen, file_detail(name_, error));
      }
      if (platform::names_file(name_, false, out_.fd())) {
        created = !existed && out_.bytes_written() == 0;
        break;
      }
    }
    lock_.release();
  }
  if (out_.bytes_written() > 0 && archive_repeats_log_start(name_, log.name())) {
    if (!out_.truncate_to(0)) stop_with_error(kErrArchiveOpen, file_detail(name_, out_.error()));
    created = true;
  }
  base_ = out_.bytes_written();
  created_ = created;
  platform::set_undo_at_stop({lock_.fd(), base_, name_, created_});
  tracked_ = true;
}

void DayArchive::sync_and_close() {
  if (!out_.sync() || !out_.close()) stop_with_error(kErrWorkFileWrite, file_detail(name_, out_.error()));
}

void DayArchive::keep() {
  if (tracked_) platform::cancel_undo_at_stop();
  tracked_ = false;
}

void DayArchive::remove_empty() {
  keep();
  out_.abandon();
  if (!counting_) platform::remove_file(name_);
}

void DayArchive::put_back() {
  if (!tracked_) return;
  platform::undo_now();
  tracked_ = false;
}
