// A run as root refuses directories that users other than root can change:
// in a directory another user can write, that user could plant any file under
// the names the run uses (its work files, the archive, the log itself).
#pragma once

#include <string>

namespace logweed {

// For a run as root: throws error 12 when the current directory, or the
// log's directory (and its target's, when the log is a symbolic link), is
// writable by another user, with a detail line naming the directory, who
// can write it and which user to run the program as instead. Does nothing
// when not running as root.
void refuse_shared_directories(const std::string& log_name);

}  // namespace logweed
