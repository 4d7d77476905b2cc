// Opening a file that grows by appending, made when missing with the
// permission bits and owner that the caller names rather than those the
// umask and the running user would give it.
#pragma once

#include <string>

#include "platform/replace_file.h"

namespace platform {

// Opens path for writing at its end, never through a symbolic link and
// never blocking (a FIFO there is refused, as anything but a regular file
// is). When there is no file of that name it is created exclusively, with
// exactly the permission bits of like.mode (neither narrowed nor widened by
// the umask) and like's owner and group where the program may set them;
// created tells which happened. An existing file keeps its own. Returns the
// descriptor (close-on-exec), or -1 with errno set: ELOOP for a symbolic
// link, ENXIO for a FIFO nobody reads, EINVAL for another file that is not
// a regular one.
int open_appended_file(const std::string& path, const ReplaceTarget& like, bool& created);

// The permission bits, owner and group of the file open at fd; false with
// errno set when it cannot be looked at.
bool facts_of(int fd, ReplaceTarget& facts);

}  // namespace platform
