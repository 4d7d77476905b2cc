// A run as root refuses directories that users other than root can change:
// in a directory another user can write, that user could plant any file under
// the names the run uses (its work files, the archive, the log itself).
#pragma once

#include <string>

namespace logweed {

// For a run as root: throws error 12 when the current directory, the log's
// directory (and its target's, when the log is a symbolic link), or a
// directory on the way to them, may be changed by anyone but root, unless
// it is a sticky directory of root's and what follows in the path is
// root's; the detail line names the directory, who can write it and which
// user to run the program as instead. Does nothing when not running as
// root (a run as root on another user's log works as that user).
void refuse_shared_directories(const std::string& log_name);

}  // namespace logweed
