#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/file_attributes.h"
#include "platform/fs.h"
#include "platform/signals.h"
#include "platform/system_calls.h"

namespace logweed::platform {

Result<ReplaceTarget> resolve_target(const std::string& name) {
  // unique_ptr: freed even if the string copy below throws bad_alloc.
  const std::unique_ptr<char, void (*)(void*)> resolved(::realpath(name.c_str(), nullptr), std::free);
  if (resolved == nullptr) return last_error("resolve", name);
  struct stat st {};
  if (::stat(resolved.get(), &st) != 0) return last_error("stat", resolved.get());
  return ReplaceTarget{resolved.get(), st.st_mode & 07777, st.st_uid, st.st_gid};
}

void take_mode_and_owner(const Fd& file, const ReplaceTarget& target) {
  ::fchmod(file.get(), target.mode);
  if (::fchown(file.get(), target.uid, target.gid) != 0) {
    [[maybe_unused]] int ignored = ::fchown(file.get(), static_cast<uid_t>(-1), target.gid);
  }
  ::fchmod(file.get(), target.mode);  // chown may clear the set-id bits
}

void take_attributes(const Fd& file, const ReplaceTarget& target) {
  // Attributes first, while we still own the file; setting an ACL also sets
  // the permission bits, which take_mode_and_owner then reapplies. What a
  // file system cannot hold is left behind.
  copy_kept_attributes(target.path, file).ignore();
  take_mode_and_owner(file, target);
}

Status sync_directory_of(const std::string& path) {
  const std::string directory = directory_of(path);
  Result<Fd> opened = open_fd(directory, O_RDONLY | O_DIRECTORY);
  if (!opened) return std::move(opened).error();
  if (system_calls.fsync(opened->get()) != 0) return last_error("fsync", directory);
  return {};
}

namespace {

// The failure of a step, told for the file or directory it concerns.
ReplaceOutcome failed(ReplaceStep step, SystemError error, std::string path) {
  error.path = std::move(path);
  return ReplaceOutcome{step, std::move(error), false};
}

// Renames from (tracked in work-file slot from_slot) over the target with
// stop signals blocked: a stop lands either before the rename or after the
// slot is cleared and the caller's hook has run.
Status rename_over(const Replacement& r, const Directory& from_directory, const std::string& from, int from_slot) {
  const HeldStopSignals held;
  Status renamed = from_directory.rename(from, r.target_directory, r.target_name);
  if (renamed) {
    track_work_file(from_slot, "");
    if (r.on_renamed) r.on_renamed();
  }
  return renamed;
}

// The target is no longer the file the caller read: nothing is renamed.
ReplaceOutcome refused(const std::string& to) {
  return failed(ReplaceStep::Refused, refusal_of("rename", to, "changed since it was read"), to);
}

// A copy made beside the target, removed unless it is kept: on a failure
// and on a throw (out of memory) alike.
class CopyBeside {
 public:
  CopyBeside(const Directory& directory, std::string name, int slot)
      : directory_(directory), name_(std::move(name)), slot_(slot) {}
  CopyBeside(const CopyBeside&) = delete;
  CopyBeside& operator=(const CopyBeside&) = delete;
  ~CopyBeside() {
    if (kept_) return;
    directory_.remove(name_).ignore();  // a copy that was never renamed is only a leftover
    track_work_file(slot_, "");
  }
  [[nodiscard]] const std::string& name() const { return name_; }
  void keep() { kept_ = true; }

 private:
  const Directory& directory_;
  std::string name_;
  int slot_;
  bool kept_ = false;
};

// The first failure of a step, keeping the earlier one if there was.
void note(std::optional<SystemError>& first, Status step) {
  if (!step && !first) first = std::move(step).error();
}

// Copies the finished new file into a temporary file in the target's
// directory, synced and locked, and renames it over the target.
ReplaceOutcome replace_by_copy(const Replacement& r) {
  const std::string& to = r.target.path;
  Result<TempFile> made = [&r] {
    // Create and track it with stop signals blocked, or a stop in between
    // would leave it behind.
    const HeldStopSignals held;
    Result<TempFile> file = make_temp_file(r.target_directory, r.temp_counter);
    if (file) track_work_file(r.beside_slot, file->name, &r.target_directory.fd());
    return file;
  }();
  if (!made) return failed(ReplaceStep::CopyBeside, std::move(made).error(), directory_of(to));
  CopyBeside beside(r.target_directory, std::move(made->name), r.beside_slot);
  // The copy is the new file from here on, open until the caller is done.
  OutFile& out = r.new_file;
  out.adopt(std::move(made->fd));
  std::optional<SystemError> first;
  // From the lock's descriptor of the new file: its name could be another
  // file's by now.
  note(first, write_contents_of(r.lock, out));
  take_attributes(out, r.target);
  note(first, out.sync());
  if (!first) note(first, r.lock.acquire(out, 0));
  if (first) return failed(ReplaceStep::CopyBeside, std::move(*first), directory_of(to));
  // Nobody else can have the copy open under its own name: the lease is
  // granted unless the file system has none, and then the caller watches.
  if (r.lease) r.lease->take(out, LeaseKind::Write);
  if (!r.still_the_target()) return refused(to);
  Status renamed = rename_over(r, r.target_directory, beside.name(), r.beside_slot);
  if (!renamed) return failed(ReplaceStep::Rename, std::move(renamed).error(), to);
  beside.keep();
  return ReplaceOutcome{ReplaceStep::Done, {}, true};
}

}  // namespace

ReplaceOutcome put_in_place(const Replacement& r) {
  const std::string& to = r.target.path;
  if (!r.still_the_target()) return refused(to);
  Status renamed = rename_over(r, r.new_directory, r.new_name, r.new_slot);
  if (renamed) return ReplaceOutcome{};
  // A lease goes before its file's descriptor does.
  if (r.lease) r.lease->release();
  Status finished = r.new_file.sync();
  if (finished) finished = r.new_file.close();
  if (!finished) return failed(ReplaceStep::NewFile, std::move(finished).error(), r.new_name);
  // Only a rename to another file system is done by a copy instead.
  if (renamed.error().code != EXDEV) return failed(ReplaceStep::Rename, std::move(renamed).error(), to);
  return replace_by_copy(r);
}

}  // namespace logweed::platform
