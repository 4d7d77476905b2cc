// Opening a file for appending, creating it if missing with the permission
// bits and owner the caller chooses rather than those the umask and the
// running user would give it.
#pragma once

#include <string>

#include "platform/replace_file.h"

namespace logweed::platform {

// Opens path with O_APPEND, never through a symbolic link and without
// blocking; anything but a regular file is refused. A missing file is
// created exclusively with exactly the permission bits of like.mode (the
// umask does not apply) and, where permitted, like's owner and group;
// `created` reports whether that happened. An existing file keeps its own
// mode and owner. Returns a close-on-exec descriptor, or -1 with errno set:
// ELOOP for a symbolic link, ENXIO for a FIFO with no reader, EINVAL for any
// other non-regular file.
int open_appended_file(const std::string& path, const ReplaceTarget& like, bool& created);

// Reads the permission bits, owner and group of the file open at fd; false
// with errno set when fstat fails.
bool facts_of(int fd, ReplaceTarget& facts);

}  // namespace logweed::platform
