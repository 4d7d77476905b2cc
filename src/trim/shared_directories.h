// A run as root works in directories that only root may change: one that
// another user may write could hold any file that user chose under the
// names the run uses (its work files, the archive, the log itself).
#pragma once

#include <string>

// For a run as root: throws error 12 when the current directory, or the
// directory of the log (and of its target, when the log is a symbolic
// link), may be written by another user, with a detail line that names the
// directory, who may write it and whom to run the program as instead. Does
// nothing for a run as another user.
void refuse_shared_directories(const std::string& log_name);
