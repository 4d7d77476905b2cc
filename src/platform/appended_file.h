// Opening a file for appending, creating it if missing with the permission
// bits and owner the caller chooses rather than those the umask and the
// running user would give it. An existing file is opened without following
// a symbolic link and without blocking (a FIFO would otherwise hang the
// open), and checked through the descriptor that was opened.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fd.h"
#include "platform/replace_file.h"
#include "platform/result.h"

namespace logweed::platform {

struct AppendedFile {
  Fd fd;                     // close-on-exec, open for appending
  std::uint64_t length = 0;  // of an existing file, when the opener measures it
  bool created = false;      // made by this open
};

// Opens path with O_APPEND; anything but a regular file is refused. A
// missing file is created exclusively with exactly the permission bits of
// like.mode (the umask does not apply) and, where permitted, like's owner
// and group. An existing file keeps its own mode and owner. A symbolic link
// is refused as "is a symbolic link", a FIFO without a reader and any other
// file that is not regular as "is not a regular file"; a directory fails
// with its error.
[[nodiscard]] Result<AppendedFile> open_appended_file(const std::string& path, const ReplaceTarget& like);

// The same for a file only this user, root or like's owner may have made:
// an existing file must be a regular file owned by one of them (it is
// looked at before it is opened, so a device or FIFO is never opened at
// all), its permission bits are narrowed to like's, never widened, and its
// length is measured. Refusals say what the name is instead ("is a FIFO, not
// a file", "is a symbolic link, not followed", "owned by uid 1001").
struct FileLike {
  unsigned mode = 0600;  // permission bits
  unsigned uid = 0;
  unsigned gid = 0;
};
[[nodiscard]] Result<AppendedFile> open_own_append(const std::string& path, const FileLike& like);

// The permission bits, owner and group of the open file.
[[nodiscard]] Result<ReplaceTarget> facts_of(const Fd& file);

}  // namespace logweed::platform
