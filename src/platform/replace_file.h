// Atomic file replacement: the name is resolved to the file it refers to (a
// symbolic link is kept and its target replaced); the new file takes the
// old one's permission bits, owner, ACL and user extended attributes, and
// replaces it with a single rename. When rename fails with EXDEV (another
// file system or a bind mount), the new file is first copied into the
// target's directory, and that copy, held under the caller's write lease
// from before its rename, is the new file from then on. Each step reports
// what failed; the caller decides what it means.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/directory.h"
#include "platform/fd.h"
#include "platform/file_lock.h"
#include "platform/lease.h"
#include "platform/out_file.h"
#include "platform/result.h"

namespace logweed::platform {

// The file a name resolves to, and the attributes its replacement inherits.
struct ReplaceTarget {
  std::string path;  // symbolic links resolved
  unsigned mode = 0;
  unsigned uid = 0;
  unsigned gid = 0;
};

// realpath and stat; fails when the name resolves to no file.
[[nodiscard]] Result<ReplaceTarget> resolve_target(const std::string& name);

// Applies the target's permission bits to an open file, and its owner and
// group where permitted: what is not permitted is left as it is.
void take_mode_and_owner(const Fd& file, const ReplaceTarget& target);
// The same, preceded by the target's ACL and user extended attributes where
// the file systems support them.
void take_attributes(const Fd& file, const ReplaceTarget& target);

// The step at which a replacement stopped.
enum class ReplaceStep {
  Done,
  Refused,     // still_the_target returned false; nothing was renamed
  NewFile,     // syncing or closing the new file failed
  CopyBeside,  // the copy in the target's directory could not be made
  Rename,      // the rename was refused
};

struct [[nodiscard]] ReplaceOutcome {
  ReplaceStep step = ReplaceStep::Done;
  SystemError error;           // of the failed step, with the file or directory concerned
  bool copied_beside = false;  // replaced by a copy, now new_file; the first new file is left where it was
  [[nodiscard]] bool done() const { return step == ReplaceStep::Done; }
};

struct Replacement {
  // The finished new file, open and locked by lock; after a copy beside the
  // target, the copy, open at its end.
  OutFile& new_file;
  const Directory& new_directory;
  std::string new_name;  // in new_directory
  const Directory& target_directory;
  std::string target_name;  // the target's name in target_directory
  ReplaceTarget target;
  FileLock& lock;  // held on the file about to take the target's name
  // When set, the caller's write lease on the file that takes the target's
  // name: it is moved to a copy beside the target before the copy's rename,
  // while nobody else can have the copy open, so a writer opening the
  // target by name after the rename waits for the caller to let it go.
  Lease* lease = nullptr;
  std::uint16_t& temp_counter;
  int new_slot = 0;     // track_work_file slots of the new file and the copy,
  int beside_slot = 0;  // deleted if a stop signal ends the program
  // Checked right before each rename: false leaves the target untouched.
  std::function<bool()> still_the_target;
  // Runs right after the rename that gives the target's name to the new
  // file (or its copy), with stop signals still blocked: a stop lands
  // before the rename or after the hook, never in between. May be empty.
  std::function<void()> on_renamed;
};

// Renames the new file over the target, from directory to directory. On
// EXDEV the new file is synced and closed, a copy is made in the target's
// directory (from the locked descriptor, never by name), synced, locked and
// leased, and renamed instead, and new_file is that copy from then on; a
// copy that is not renamed is removed.
ReplaceOutcome put_in_place(const Replacement& r);

// fsyncs the directory containing path, making a rename there durable.
[[nodiscard]] Status sync_directory_of(const std::string& path);

}  // namespace logweed::platform
