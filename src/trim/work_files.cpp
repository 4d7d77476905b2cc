#include "trim/work_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "main/fatal.h"
#include "main/run_state.h"
#include "platform/fs.h"
#include "platform/signals.h"
#include "screen/toolkit.h"
#include "trim/masks.h"

#include <optional>
#include <string>

namespace {

// Slots of the files a signal must not leave behind.
constexpr int kSlotNewLog = 0;
constexpr int kSlotEntries = 1;
constexpr int kSlotBeside = 2;

}  // namespace

void check_work_file(RunState& run, bool ok) {
  if (!ok) fatal_stop(run, kErrWorkFileWrite);
}

void open_work_files(RunState& run) {
  if (!platform::is_regular_file(run.log_file_name)) fatal_stop(run, kErrLogMissing);
  if (!run.log_file.open(run.log_file_name)) fatal_stop(run, kErrLogOpen);
  if (run.dry_run) {
    run.new_log_tmp.open_counting();
    run.entries_tmp.open_counting();
    if (run.archiving) run.archive_file.open_counting();
  } else {
    auto new_log = platform::make_temp_file(run.temp_counter);
    if (!new_log) fatal_stop(run, kErrTempOpen);
    run.new_log_tmp_name = new_log->name;
    platform::track_work_file(kSlotNewLog, new_log->name);
    run.new_log_tmp.adopt(new_log->fd);
    if (run.archiving && !run.archive_file.open_truncate(run.archive_name)) fatal_stop(run, kErrArchiveOpen);
    auto entries = platform::make_temp_file(run.temp_counter);
    if (!entries) fatal_stop(run, kErrTempOpen);
    run.entries_tmp_name = entries->name;
    platform::track_work_file(kSlotEntries, entries->name);
    run.entries_tmp.adopt(entries->fd);
  }
  const auto size = platform::file_length(run.log_file.fd());
  run.starting_size = size ? static_cast<std::int64_t>(*size) : 0;
}

void copy_kept_line(RunState& run, const MaskMatcher& masks, std::string_view raw) {
  if (platform::is_clean_crlf(raw) && (run.masking != MaskingMode::On || masks.empty())) {
    ++run.lines_kept;
    run.new_log_tmp.write_raw(raw);
    return;
  }
  std::string scratch;
  bool has_lf = false;
  const std::string_view body = platform::line_body(raw, scratch, has_lf);
  if (run.masking == MaskingMode::On && masks.matches(body)) {
    run.bytes_masked += static_cast<std::int64_t>(body.size() + (has_lf ? 1 : 0));
    ++run.lines_masked;
    return;
  }
  ++run.lines_kept;
  if (platform::is_clean_crlf(raw)) {
    run.new_log_tmp.write_raw(raw);
  } else {
    // A last line without a line end gets one, so that the entries behind
    // it start on a line of their own.
    run.new_log_tmp.write_raw(body);
    run.new_log_tmp.write_raw("\r\n");
  }
}

// Between two lines that need a look of their own (one that a mask drops,
// or one that is not a clean CR LF line), the clean lines go into the new
// log as they stand, in one piece.
void copy_kept_lines(RunState& run, const MaskMatcher& masks, std::string_view lines) {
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
  const auto keep = [&run, whole](std::size_t from, std::size_t to) {
    if (to <= from) return;
    const std::string_view piece = whole.substr(from, to - from);
    run.new_log_tmp.write_raw(piece);
    run.lines_kept += static_cast<std::int64_t>(platform::count_lines(piece));
  };
  const std::size_t none = std::string_view::npos;
  std::size_t irregular = platform::find_irregular(whole, 0);
  std::size_t masked = masking ? masks.find(whole, 0) : none;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t next = std::min(irregular, masked);
    if (next >= whole.size()) {
      keep(pos, whole.size());
      break;
    }
    const std::size_t lf_before = whole.rfind('\n', next == 0 ? 0 : next - 1);
    const std::size_t start = lf_before == none || lf_before < pos || next == 0 ? pos : lf_before + 1;
    const std::size_t end = whole.find('\n', next) + 1;
    keep(pos, start);
    const std::string_view line = whole.substr(start, end - start);
    if (irregular < end) {
      copy_kept_line(run, masks, line);
    } else {  // a clean line that holds a mask
      run.bytes_masked += static_cast<std::int64_t>(line.size() - 1);
      ++run.lines_masked;
    }
    pos = end;
    if (irregular < pos) irregular = platform::find_irregular(whole, pos);
    if (masked < pos) masked = masks.find(whole, pos);
  }
  if (whole_end < lines.size()) copy_kept_line(run, masks, lines.substr(whole_end));
}

namespace {

// Lines a mailer appended to the log while the run worked belong to the
// kept part: read on from where the copy met the end.
void carry_appended_lines(RunState& run, const MaskMatcher& masks) {
  run.log_file.resume();
  std::string_view raw;
  while (run.log_file.next_line(raw)) copy_kept_line(run, masks, raw);
  if (run.log_file.failed()) fatal_stop(run, kErrLogOpen);
}

bool log_has_grown(RunState& run) {
  const auto size = platform::file_length(run.log_file.fd());
  return size && *size > run.log_file.position();
}

// Appends the entries file, as written, to the new log.
bool append_entries(RunState& run) {
  if (!run.entries_tmp.flush()) return false;
  const int fd = run.entries_tmp.fd();
  char buf[65536];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    run.new_log_tmp.write_raw(std::string_view(buf, static_cast<std::size_t>(n)));
    at += n;
  }
}

// Gives a file the permission bits of the log, and its owner and group
// where the program may set them.
void take_log_permissions(int fd, const struct stat& log) {
  ::fchmod(fd, log.st_mode & 07777);
  if (::fchown(fd, log.st_uid, log.st_gid) != 0) {
    [[maybe_unused]] int ignored = ::fchown(fd, static_cast<uid_t>(-1), log.st_gid);
  }
  ::fchmod(fd, log.st_mode & 07777);  // chown may clear the set-id bits
}

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool sync_directory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Copies a finished file into a new temporary file beside the log, for a
// log on another file system than the current directory.
std::optional<std::string> copy_beside(RunState& run, const std::string& target, const struct stat& log) {
  auto beside = platform::make_temp_file_beside(target, run.temp_counter);
  if (!beside) return std::nullopt;
  platform::track_work_file(kSlotBeside, beside->name);
  const int in = ::open(run.new_log_tmp_name.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = in >= 0;
  platform::OutFile out;
  out.adopt(beside->fd);
  if (ok) {
    static char buf[1 << 16];
    for (;;) {
      const ssize_t n = ::read(in, buf, sizeof buf);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      out.write_raw(std::string_view(buf, static_cast<std::size_t>(n)));
    }
    ::close(in);
  }
  take_log_permissions(out.fd(), log);
  ok = out.sync() && out.close() && ok;
  if (!ok) {
    platform::remove_file(beside->name);
    platform::track_work_file(kSlotBeside, "");
    return std::nullopt;
  }
  return beside->name;
}

// Puts the finished new log in the log's place in one rename: nothing is
// deleted before the new log is complete and on disk. A log reached through
// a symbolic link is replaced at its target and the link stays.
void replace_log(RunState& run) {
  struct stat log {};
  char* resolved = ::realpath(run.log_file_name.c_str(), nullptr);
  if (resolved == nullptr || ::stat(resolved, &log) != 0) {
    std::free(resolved);
    fatal_stop(run, kErrWorkFileWrite);
  }
  const std::string target = resolved;
  std::free(resolved);
  take_log_permissions(run.new_log_tmp.fd(), log);
  check_work_file(run, run.new_log_tmp.sync());
  struct stat tmp {};
  struct stat dir {};
  const bool same_fs = ::fstat(run.new_log_tmp.fd(), &tmp) == 0 &&
                       ::stat(directory_of(target).c_str(), &dir) == 0 && tmp.st_dev == dir.st_dev;
  check_work_file(run, run.new_log_tmp.close());
  std::string source = run.new_log_tmp_name;
  if (!same_fs) {
    const auto beside = copy_beside(run, target, log);
    if (!beside) fatal_stop(run, kErrWorkFileWrite);
    source = *beside;
  }
  if (::rename(source.c_str(), target.c_str()) != 0) {
    if (!same_fs) platform::remove_file(source);
    fatal_stop(run, kErrWorkFileWrite);
  }
  platform::track_work_file(same_fs ? kSlotNewLog : kSlotBeside, "");
  if (same_fs) {
    run.new_log_tmp_name.clear();
  }
  // The rename is what makes the new log durable; a directory that cannot
  // be synced (some file systems refuse) has still taken the rename.
  sync_directory(directory_of(target));
}

}  // namespace

void finish_log(RunState& run, const MaskMatcher& masks) {
  // The archive must be whole on disk before the log loses those lines.
  if (run.archiving) {
    check_work_file(run, run.archive_file.sync());
    check_work_file(run, run.archive_file.close());
  }
  carry_appended_lines(run, masks);
  check_work_file(run, append_entries(run));
  const bool end_byte = run.log_type == LogType::DB;
  if (end_byte) run.new_log_tmp.put_byte(0x1A);
  check_work_file(run, run.new_log_tmp.flush());
  // A last look just before the rename, so that a writer that appended a
  // line meanwhile does not lose it.
  if (log_has_grown(run)) {
    if (end_byte) check_work_file(run, run.new_log_tmp.truncate_to(run.new_log_tmp.bytes_written() - 1));
    carry_appended_lines(run, masks);
    if (end_byte) run.new_log_tmp.put_byte(0x1A);
  }
  replace_log(run);
  run.log_file.close();
  run.entries_tmp.abandon();
  place_cursor(run.screen, 23, 0);
}
