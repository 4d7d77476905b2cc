#include "platform/replace_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_attributes.h"
#include "platform/fs.h"
#include "platform/signals.h"
#include "platform/system_calls.h"

namespace logweed::platform {

bool resolve_target(const std::string& name, ReplaceTarget& target, int& error) {
  // unique_ptr: freed even if the string copy below throws bad_alloc.
  const std::unique_ptr<char, void (*)(void*)> resolved(::realpath(name.c_str(), nullptr), std::free);
  struct stat st {};
  const bool ok = resolved != nullptr && ::stat(resolved.get(), &st) == 0;
  error = ok ? 0 : errno;
  if (resolved != nullptr) target.path = resolved.get();
  target.mode = st.st_mode & 07777;
  target.uid = st.st_uid;
  target.gid = st.st_gid;
  return ok;
}

void take_mode_and_owner(int fd, const ReplaceTarget& target) {
  ::fchmod(fd, target.mode);
  if (::fchown(fd, target.uid, target.gid) != 0) {
    [[maybe_unused]] int ignored = ::fchown(fd, static_cast<uid_t>(-1), target.gid);
  }
  ::fchmod(fd, target.mode);  // chown may clear the set-id bits
}

void take_attributes(int fd, const ReplaceTarget& target) {
  // Attributes first, while we still own the file; setting an ACL also sets
  // the permission bits, which take_mode_and_owner then reapplies.
  copy_kept_attributes(target.path, fd);
  take_mode_and_owner(fd, target);
}

bool sync_directory_of(const std::string& path) {
  const int fd = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = system_calls.fsync(fd) == 0;
  ::close(fd);
  return ok;
}

namespace {

ReplaceOutcome failed(ReplaceStep step, int error, std::string path) {
  ReplaceOutcome outcome;
  outcome.step = step;
  outcome.error = error;
  outcome.path = std::move(path);
  return outcome;
}

// Renames from (tracked in work-file slot from_slot) over the target with
// stop signals blocked: a stop lands either before the rename or after the
// slot is cleared and the caller's hook has run.
bool rename_over(const Replacement& r, const std::string& from, int from_slot, int& error) {
  const HeldStopSignals held;
  const bool renamed = rename_file(from, r.target.path, error);
  if (renamed) {
    track_work_file(from_slot, "");
    if (r.on_renamed) r.on_renamed();
  }
  return renamed;
}

// Copies the contents of the file at from into out; returns 0 or errno.
int copy_contents(const std::string& from, OutFile& out) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  int error = 0;
  static char buf[1 << 16];
  for (;;) {
    const ssize_t n = system_calls.read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    out.write_raw(std::string_view(buf, static_cast<std::size_t>(n)));
  }
  ::close(in);
  return error;
}

// Copies the finished new file into a temporary file in the target's
// directory, synced and locked. Returns its name, or empty with error set.
std::optional<std::string> copy_beside(const Replacement& r, int& error) {
  std::optional<TempFile> beside;
  {
    // Create and track it with stop signals blocked, or a stop in between
    // would leave it behind.
    const HeldStopSignals held;
    beside = make_temp_file_beside(r.target.path, r.temp_counter);
    error = beside ? 0 : errno;
    if (beside) track_work_file(r.beside_slot, beside->name);
  }
  if (!beside) return std::nullopt;
  OutFile out;
  out.adopt(beside->fd);
  error = copy_contents(r.new_name, out);
  take_attributes(out.fd(), r.target);
  bool ok = out.sync();
  if (!ok && error == 0) error = out.error();
  if (ok && r.lock.acquire(out.fd(), 0) != LockOutcome::Locked) {
    ok = false;
    if (error == 0) error = errno;
  }
  if (!out.close()) {
    ok = false;
    if (error == 0) error = out.error();
  }
  if (!ok || error != 0) {
    remove_file(beside->name);
    track_work_file(r.beside_slot, "");
    return std::nullopt;
  }
  return beside->name;
}

}  // namespace

ReplaceOutcome put_in_place(const Replacement& r) {
  const std::string& to = r.target.path;
  if (!r.still_the_target()) return failed(ReplaceStep::Refused, 0, to);
  int error = 0;
  if (rename_over(r, r.new_name, r.new_slot, error)) return ReplaceOutcome{};
  if (!r.new_file.sync() || !r.new_file.close()) return failed(ReplaceStep::NewFile, r.new_file.error(), r.new_name);
  if (error != EXDEV) return failed(ReplaceStep::Rename, error, to);
  r.lock.release();
  const auto beside = copy_beside(r, error);
  if (!beside) return failed(ReplaceStep::CopyBeside, error, directory_of(to));
  ReplaceOutcome outcome;
  if (!r.still_the_target()) {
    outcome = failed(ReplaceStep::Refused, 0, to);
  } else if (!rename_over(r, *beside, r.beside_slot, error)) {
    outcome = failed(ReplaceStep::Rename, error, to);
  }
  if (!outcome.done()) remove_file(*beside);
  track_work_file(r.beside_slot, "");
  outcome.copied_beside = outcome.done();
  return outcome;
}

}  // namespace logweed::platform
