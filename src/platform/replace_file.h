// Replacing a file by a finished new one: the name is resolved to the file
// it stands for (a symbolic link stays and its target is replaced), the new
// file takes the old one's permission bits, owner, access control list and
// user extended attributes, and takes its place in one rename. Where the
// rename cannot cross file systems (another file system, a bind mount), the
// new file is first copied beside the old one. Each step reports the errno
// it met; what to make of it is the caller's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_lock.h"
#include "platform/out_file.h"

namespace platform {

// The file a name stands for, and what its replacement takes over from it.
struct ReplaceTarget {
  std::string path;  // symbolic links resolved
  unsigned mode = 0;
  unsigned uid = 0;
  unsigned gid = 0;
};

// False with the errno met when the name leads to no file.
bool resolve_target(const std::string& name, ReplaceTarget& target, int& error);

// Gives an open file the target's permission bits, and its owner and group
// where the program may set them.
void take_mode_and_owner(int fd, const ReplaceTarget& target);
// The same, and before them the target's access control list and user
// extended attributes, where the file systems have them.
void take_attributes(int fd, const ReplaceTarget& target);

// Where a replacement stopped, and why.
enum class ReplaceStep {
  Done,
  Refused,     // still_the_target said no; nothing was renamed
  NewFile,     // the new file could not be made whole on disk
  CopyBeside,  // the copy beside the target could not be made
  Rename,      // the rename was refused
};

struct ReplaceOutcome {
  ReplaceStep step = ReplaceStep::Done;
  int error = 0;         // the errno met
  std::string path;      // the file or directory it concerns
  bool copied_beside = false;  // the target is a copy; the new file is left where it was
  bool done() const { return step == ReplaceStep::Done; }
};

struct Replacement {
  OutFile& new_file;       // the finished new file, open and locked by lock
  std::string new_name;
  ReplaceTarget target;
  FileLock& lock;          // held on whatever is to take the target's name
  std::uint16_t& temp_counter;
  int new_slot = 0;        // the work-file slots a stop signal clears up
  int beside_slot = 0;
  // Asked right before each rename: false leaves the target as it is.
  std::function<bool()> still_the_target;
  // Run right after the rename that gives the target's name to the new file
  // (or its copy), with the stop signals still held: a stop comes before
  // the rename or after the hook, never between. May be empty.
  std::function<void()> on_renamed;
};

// Puts the new file in the target's place.
// On a copy beside the target the new file is synced and closed, the copy
// is synced and locked, and a copy that does not take the name is removed.
ReplaceOutcome put_in_place(const Replacement& r);

// Syncs the directory a path lies in, which makes a rename there durable;
// false where the file system refuses.
bool sync_directory_of(const std::string& path);

// The directory a path lies in ("." for a bare name).
std::string directory_of(const std::string& path);

}  // namespace platform
