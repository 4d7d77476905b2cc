#include "trim/work_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "core/error_detail.h"
#include "core/errors.h"
#include "platform/clock.h"
#include "platform/file_identity.h"
#include "platform/file_lock.h"
#include "platform/fs.h"
#include "platform/in_file.h"
#include "text/line_form.h"
#include "platform/out_file.h"
#include "platform/replace_file.h"
#include "platform/signals.h"
#include "screen/toolkit.h"
#include "trim/masks.h"
#include "trim/run_state.h"

namespace {

// Slots of the files a signal must not leave behind.
constexpr int kSlotNewLog = 0;
constexpr int kSlotEntries = 1;
constexpr int kSlotBeside = 2;

// Where the line that holds the byte at at begins, pos at the earliest (a
// line start): the LF before it is looked for with a vector search, not
// byte by byte.
std::size_t line_start_of(std::string_view text, std::size_t pos, std::size_t at) {
  if (at <= pos) return pos;
  const void* lf = ::memrchr(text.data() + pos, '\n', at - pos);
  return lf == nullptr ? pos : static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
}

// How the program's own lines end: as the last line of the log's first
// length bytes that has a line end, CR LF when none has (an empty log).
std::string_view own_line_end(int fd, std::uint64_t length) {
  text::LineEndSearch search;
  platform::read_backwards(fd, length, [&search](std::string_view piece) {
    search.look_at(piece);
    return !search.told();
  });
  const std::string_view end = search.result();
  return end.empty() ? text::kCrLf : end;
}

}  // namespace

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

namespace {

// The work file (new log, entries or archive file) that failed, with its
// reason; else the reason errno gives for the work files' directory.
std::string work_file_failure(const RunState& run) {
  const int err = errno;
  // Once renamed, the new log is the log.
  if (run.new_log_tmp.failed())
    return file_detail(run.new_log_tmp_name.empty() ? run.log_file_name : run.new_log_tmp_name, run.new_log_tmp.error());
  if (run.entries_tmp.failed()) return file_detail(run.entries_tmp_name, run.entries_tmp.error());
  if (run.archive_file.failed()) return file_detail(run.archive_name, run.archive_file.error());
  return "the work files " + file_detail("", err).substr(1);
}

}  // namespace

void check_work_file(RunState& run, bool ok) {
  if (!ok) stop_with_error(kErrWorkFileWrite, work_file_failure(run));
}

namespace {

// A run that holds a lock is waited for this long.
constexpr int kLockWaitMs = 10 * 60 * 1000;

// name is the file as the user named it, for the detail line.
void take_lock(platform::FileLock& lock, int fd, const std::string& name) {
  const platform::LockOutcome outcome = lock.acquire(fd, kLockWaitMs);
  if (outcome == platform::LockOutcome::TimedOut)
    stop_with_error(kErrWorkFileWrite,
               "lock on " + file_in_directory(name) + ": another run has held it for 10 minutes");
  if (outcome != platform::LockOutcome::Locked)
    stop_with_error(kErrWorkFileWrite, "lock on " + file_detail(name, errno));
}

// Opens the log and takes its lock. A run that held it may have put a new
// log in its place meanwhile: the name is opened again until the file
// locked is the one the name stands for.
void open_log(RunState& run) {
  for (;;) {
    if (!platform::is_regular_file(run.log_file_name))
      stop_with_error(kErrLogMissing, missing_file_detail(run.log_file_name));
    if (!run.log_file.open(run.log_file_name)) stop_with_error(kErrLogOpen, file_detail(run.log_file_name, errno));
    if (run.dry_run) return;  // changes nothing, so waits for nobody
    take_lock(run.log_lock, run.log_file.fd(), run.log_file_name);
    if (platform::names_file(run.log_file_name, true, run.log_file.fd())) return;
    run.log_lock.release();
  }
}

// Opens the archive file for appending and takes its lock, as open_log does
// the log's; then notes how it stood, to be put back at a stop.
void open_archive(RunState& run) {
  bool created = false;
  for (;;) {
    platform::FileIdentity before;
    const bool existed = platform::identity_of(run.archive_name, false, before);
    if (!run.archive_file.open_append(run.archive_name))
      stop_with_error(kErrArchiveOpen, file_detail(run.archive_name, errno));
    // A log named like the archive file is locked already.
    if (platform::names_file(run.log_file_name, true, run.archive_file.fd())) {
      run.archive_base = run.archive_file.bytes_written();
      return;
    }
    take_lock(run.archive_lock, run.archive_file.fd(), run.archive_name);
    // Opened again for the length the last holder left.
    if (platform::names_file(run.archive_name, false, run.archive_lock.fd()) &&
        run.archive_file.open_append(run.archive_name) &&
        platform::names_file(run.archive_name, false, run.archive_file.fd())) {
      created = !existed && run.archive_file.bytes_written() == 0;
      break;
    }
    run.archive_lock.release();
  }
  // Lines a run stopped in its tracks left, still the log's own first
  // lines, go: this run archives them again.
  if (run.archive_file.bytes_written() > 0 && archive_repeats_log_start(run.archive_name, run.log_file_name)) {
    if (!run.archive_file.truncate_to(0))
      stop_with_error(kErrArchiveOpen, file_detail(run.archive_name, run.archive_file.error()));
    created = true;
  }
  run.archive_base = run.archive_file.bytes_written();
  platform::set_undo_at_stop(
      {.fd = run.archive_lock.fd(), .length = run.archive_base, .path = run.archive_name, .created = created});
}

}  // namespace

void open_work_files(RunState& run) {
  open_log(run);
  if (run.dry_run) {
    run.new_log_tmp.open_counting();
    run.entries_tmp.open_counting();
    if (run.archiving) run.archive_file.open_counting();
  } else {
    // A stop signal between making a work file and noting its name would
    // leave the file behind: the two go together.
    std::optional<platform::TempFile> new_log;
    {
      const platform::HeldStopSignals held;
      new_log = platform::make_temp_file(run.temp_counter);
      if (new_log) {
        run.new_log_tmp_name = new_log->name;
        platform::track_work_file(kSlotNewLog, new_log->name);
        run.new_log_tmp.adopt(new_log->fd);
      }
    }
    if (!new_log) stop_with_error(kErrTempOpen, file_detail(platform::temp_file_name(run.temp_counter), errno));
    // An earlier run of the day may have left lines in the archive file
    // that no archiver has taken yet: they stay, and this run's follow.
    if (run.archiving) open_archive(run);
    std::optional<platform::TempFile> entries;
    {
      const platform::HeldStopSignals held;
      entries = platform::make_temp_file(run.temp_counter);
      if (entries) {
        run.entries_tmp_name = entries->name;
        platform::track_work_file(kSlotEntries, entries->name);
        run.entries_tmp.adopt(entries->fd);
      }
    }
    if (!entries) stop_with_error(kErrTempOpen, file_detail(platform::temp_file_name(run.temp_counter), errno));
  }
  const auto size = platform::file_length(run.log_file.fd());
  run.starting_size = size ? static_cast<std::int64_t>(*size) : 0;
  run.line_end = own_line_end(run.log_file.fd(), size.value_or(0));
}

namespace {

// What a masked line counts: its text and one byte for its line end.
std::int64_t masked_size(std::string_view body, bool has_lf) {
  return static_cast<std::int64_t>(body.size() + (has_lf ? 1 : 0));
}

}  // namespace

void copy_kept_line(RunState& run, const MaskMatcher& masks, std::string_view raw) {
  std::string scratch;
  bool has_lf = false;
  const std::string_view body = text::line_body(raw, scratch, has_lf);
  if (run.masking == MaskingMode::On && masks.matches(body)) {
    run.bytes_masked += masked_size(body, has_lf);
    ++run.lines_masked;
    return;
  }
  ++run.lines_kept;
  run.new_log_tmp.write_line(raw);
  // A last line without a line end gets one, so that the entries behind
  // it start on a line of their own.
  if (!has_lf) run.new_log_tmp.write_raw(run.line_end);
}

namespace {

// Between two lines that need a look of their own (one that a mask drops,
// or one that is not plain), the lines go into the new log as they stand,
// in one piece. known_plain, when given, is the number of lines, all of
// them known to be whole plain lines.
void copy_lines(RunState& run, const MaskMatcher& masks, std::string_view lines,
                std::optional<std::size_t> known_plain) {
  const bool masking = run.masking == MaskingMode::On && !masks.empty();
  if (masking && !masks.within_lines()) {
    for (std::size_t pos = 0; pos < lines.size();) {
      const std::size_t lf = lines.find('\n', pos);
      const std::size_t end = lf == std::string_view::npos ? lines.size() : lf + 1;
      copy_kept_line(run, masks, lines.substr(pos, end - pos));
      pos = end;
    }
    return;
  }
  // The last line of the log may have no line end: it is one of its own.
  const std::size_t last_lf = lines.rfind('\n');
  const std::size_t whole_end = last_lf == std::string_view::npos ? 0 : last_lf + 1;
  const std::string_view whole = lines.substr(0, whole_end);
  // The plain lines are counted as the search for the next line that is
  // not plain goes over them; those that a mask drops are taken off.
  std::int64_t plain_lines = known_plain ? static_cast<std::int64_t>(*known_plain) : 0;
  const auto next_irregular = [whole, &plain_lines, known_plain](std::size_t from) {
    if (known_plain) return whole.size();
    std::size_t lines_before = 0;
    const std::size_t at = text::find_irregular(whole, from, lines_before);
    plain_lines += static_cast<std::int64_t>(lines_before);
    return at;
  };
  const auto keep = [&run, whole](std::size_t from, std::size_t to) {
    if (to > from) run.new_log_tmp.write_raw(whole.substr(from, to - from));
  };
  const std::size_t none = std::string_view::npos;
  std::size_t irregular = next_irregular(0);
  std::size_t masked = masking ? masks.find(whole, 0) : none;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t next = std::min(irregular, masked);
    if (next >= whole.size()) {
      keep(pos, whole.size());
      break;
    }
    const std::size_t start = line_start_of(whole, pos, next);
    const std::size_t end = whole.find('\n', next) + 1;
    keep(pos, start);
    const std::string_view line = whole.substr(start, end - start);
    if (irregular < end) {
      copy_kept_line(run, masks, line);
    } else {  // a plain line that holds a mask
      run.bytes_masked += masked_size(text::plain_body(line), true);
      ++run.lines_masked;
      --plain_lines;
    }
    pos = end;
    if (irregular < pos) irregular = next_irregular(pos);
    if (masked < pos) masked = masks.find(whole, pos);
  }
  run.lines_kept += plain_lines;
  if (whole_end < lines.size()) copy_kept_line(run, masks, lines.substr(whole_end));
}

}  // namespace

void copy_kept_lines(RunState& run, const MaskMatcher& masks, std::string_view lines) {
  copy_lines(run, masks, lines, std::nullopt);
}

void copy_plain_kept_lines(RunState& run, const MaskMatcher& masks, std::string_view lines, std::size_t count) {
  copy_lines(run, masks, lines, count);
}

void copy_to_end_of_log(RunState& run, const MaskMatcher& masks, const std::function<void()>& each_block) {
  platform::InFile& log = run.log_file;
  std::string_view lines;
  const auto copy_what_is_there = [&] {
    bool any = false;
    log.resume();
    while (log.next_lines(lines)) {
      if (each_block) each_block();
      copy_kept_lines(run, masks, lines);
      any = true;
    }
    return any;
  };
  log.hold_last_piece(true);
  copy_what_is_there();
  // Waits out a writer in the middle of a line: 1 ms at a time, while the
  // log grows, 50 ms of quiet at most, 200 ms in all.
  constexpr int kPollMs = 1, kQuietPolls = 50, kMostPolls = 200;
  auto size = platform::file_length(log.fd());
  for (int quiet = 0, polls = 0; log.has_unread() && quiet < kQuietPolls && polls < kMostPolls; ++polls) {
    platform::sleep_ms(kPollMs);
    const auto now = platform::file_length(log.fd());
    const bool grew = now != size;
    size = now;
    quiet = copy_what_is_there() || grew ? 0 : quiet + 1;
  }
  // A piece still without its line end is taken as it stands; with none
  // held, nothing more is read: what comes now is for the next look.
  if (log.has_unread()) {
    log.hold_last_piece(false);
    copy_what_is_there();
  }
  log.hold_last_piece(false);
  if (log.failed()) stop_with_error(kErrLogOpen, file_detail(run.log_file_name, log.error()));
}

namespace {

// Lines a mailer appended to the log while the run worked belong to the
// kept part: read on from where the copy met the end.
void carry_appended_lines(RunState& run, const MaskMatcher& masks) { copy_to_end_of_log(run, masks); }

bool log_has_grown(RunState& run) {
  const auto size = platform::file_length(run.log_file.fd());
  return size && *size > run.log_file.position();
}

// Appends the entries file, as written, to the new log.
bool append_entries(RunState& run) {
  return run.entries_tmp.flush() && platform::write_contents_of(run.entries_tmp.fd(), run.new_log_tmp);
}

// The file a log name stands for: a symbolic link is followed, so that the
// log is replaced at its target and the link stays.
platform::ReplaceTarget resolve_log(RunState& run) {
  platform::ReplaceTarget target;
  int error = 0;
  if (!platform::resolve_target(run.log_file_name, target, error))
    stop_with_error(kErrWorkFileWrite, file_detail(run.log_file_name, error));
  return target;
}

// The log must still be the file that was read, at least as long as it
// was: a log rotated or emptied by another program meanwhile is left to it.
bool still_the_log(RunState& run, const platform::ReplaceTarget& target) {
  platform::FileIdentity read;
  platform::FileIdentity named;
  const bool same = platform::identity_of(run.log_file.fd(), read) &&
                    platform::identity_of(run.log_file_name, true, named) && named == read &&
                    platform::names_file(target.path, false, run.log_file.fd());
  return same && named.size >= run.log_file.position();
}

// Puts the finished new log in the log's place in one rename: nothing is
// deleted before the new log is complete and on disk, but for the few lines
// of the last look (sync_after), which are synced right behind the rename.
// From another file system (or across a bind mount, which the rename
// refuses) the new log is first copied beside the log. The new file is
// locked before it gets the name, so that a run waiting for the log waits
// on for this one's end.
void rename_into_place(RunState& run, const platform::ReplaceTarget& target) {
  if (run.new_log_lock.acquire(run.new_log_tmp.fd(), 0) != platform::LockOutcome::Locked)
    stop_with_error(kErrWorkFileWrite, "lock on " + file_detail(run.new_log_tmp_name, errno));
  const platform::ReplaceOutcome placed = platform::put_in_place({
      .new_file = run.new_log_tmp,
      .new_name = run.new_log_tmp_name,
      .target = target,
      .lock = run.new_log_lock,
      .temp_counter = run.temp_counter,
      .new_slot = kSlotNewLog,
      .beside_slot = kSlotBeside,
      .still_the_target = [&run, &target] { return still_the_log(run, target); },
      // Once the log has its new lines, the archive file keeps what it took.
      .on_renamed = [] { platform::cancel_undo_at_stop(); },
  });
  if (placed.step == platform::ReplaceStep::Refused)
    stop_with_error(kErrWorkFileWrite,
               file_in_directory(run.log_file_name) + ": renamed, replaced or cut short by another program during the run");
  if (!placed.done()) stop_with_error(kErrWorkFileWrite, file_detail(placed.path, placed.error));
  if (!placed.copied_beside) run.new_log_tmp_name.clear();
}

// Waits, a little at most, until the new log ends with a line end: a
// writer may be between the pieces of a line there, and a line carried
// over must not land in the middle of it.
void wait_for_a_line_end(int fd) {
  constexpr int kPollMs = 1, kMostMs = 200;
  for (int waited = 0; waited < kMostMs; waited += kPollMs) {
    const auto last = platform::last_byte(fd);
    if (!last || *last == '\n') return;
    platform::sleep_ms(kPollMs);
  }
}

// A writer that opened the old log by name in the instant before the rename
// writes its line into the old file: what comes there is carried over to
// the end of the new log, in order of arrival, until the old file has been
// quiet for a moment. The new log is synced then (the lines of the last
// look before the rename with it), and the directory that took the rename.
void carry_over_after_rename(RunState& run, const MaskMatcher& masks, const platform::ReplaceTarget& target) {
  constexpr int kPollMs = 2, kQuietMs = 100, kMostMs = 3000;
  {
    const platform::HeldStopSignals held;
    // The new log's own descriptor, or (copied beside the log) a new one.
    const bool open = run.new_log_tmp.is_open()
                          ? run.new_log_tmp.flush() && platform::set_append(run.new_log_tmp.fd())
                          : run.new_log_tmp.open_append(target.path);
    if (open) {
      auto size = platform::file_length(run.log_file.fd());
      for (int quiet = 0, waited = 0; quiet < kQuietMs && waited < kMostMs;) {
        const auto now = platform::file_length(run.log_file.fd());
        if (now == size && !log_has_grown(run)) {
          platform::sleep_ms(kPollMs);
          quiet += kPollMs;
          waited += kPollMs;
          continue;
        }
        size = now;
        quiet = 0;
        copy_to_end_of_log(run, masks);
        wait_for_a_line_end(run.new_log_tmp.fd());
        check_work_file(run, run.new_log_tmp.flush());
      }
    }
    if (run.new_log_tmp.is_open()) {
      check_work_file(run, run.new_log_tmp.sync());
      check_work_file(run, run.new_log_tmp.close());
    }
  }
  // The rename is what makes the new log durable; a directory that cannot
  // be synced (some file systems refuse) has still taken the rename.
  platform::sync_directory_of(target.path);
}

}  // namespace

void finish_log(RunState& run, const MaskMatcher& masks) {
  // The archive must be whole on disk before the log loses those lines.
  if (run.archiving) {
    check_work_file(run, run.archive_file.sync());
    check_work_file(run, run.archive_file.close());
  }
  const platform::ReplaceTarget target = resolve_log(run);
  platform::take_mode_and_owner(run.new_log_tmp.fd(), target);
  // Lines a mailer appends meanwhile are carried over; the long sync of the
  // kept part comes first, and the looks for more follow it, so that the
  // last look stands right before the rename.
  carry_appended_lines(run, masks);
  check_work_file(run, run.new_log_tmp.sync());
  for (int look = 0; look < 5 && log_has_grown(run); ++look) {
    carry_appended_lines(run, masks);
    check_work_file(run, run.new_log_tmp.sync());
  }
  check_work_file(run, append_entries(run));
  const bool end_byte = run.log_type == LogType::DB;
  if (end_byte) run.new_log_tmp.put_byte(0x1A);
  check_work_file(run, run.new_log_tmp.sync());
  // The last look: what came during the syncs goes in without waiting for
  // another sync, which would let a busy writer's lines slip into the old
  // log; it is synced once the new log has the name.
  const bool late_lines = log_has_grown(run);
  if (late_lines) {
    if (end_byte) check_work_file(run, run.new_log_tmp.truncate_to(run.new_log_tmp.bytes_written() - 1));
    carry_appended_lines(run, masks);
    if (end_byte) run.new_log_tmp.put_byte(0x1A);
    check_work_file(run, run.new_log_tmp.flush());
  }
  rename_into_place(run, target);
  carry_over_after_rename(run, masks, target);
  run.log_file.close();
  run.entries_tmp.abandon();
  place_cursor(run.screen, 23, 0);
}
