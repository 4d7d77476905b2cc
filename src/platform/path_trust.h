// Who besides a given user and root may change a directory's entries, and
// the directories on the way to a path that a run as root must not work
// under: checked through the descriptors of the directories themselves,
// as a path is walked from the root down.
#pragma once

#include <optional>
#include <string>

#include "platform/directory.h"
#include "platform/file_trust.h"
#include "platform/result.h"

namespace logweed::platform {

// Who besides user and root may add, remove or rename names in the open
// directory: another owner (who may chmod it), a group other than root's
// with write permission, every user, or a named user or group of its
// access list. A sticky bit does not count: a planted name is a name all
// the same. When the directory cannot be looked at, everyone counts.
OtherWriters writers_besides(const Directory& dir, unsigned user);

// For a run as root: the first directory on the way to the absolute path
// (the path itself included when it is a directory, then the file's own
// directory) that anyone but root may change, unless it is a sticky
// directory of root's and what follows in the path is root's too. nullopt
// when there is none. A path that cannot be walked counts as none (the run
// meets the problem where it uses the path).
std::optional<WritableDirectory> directory_on_the_way(const std::string& path);

}  // namespace logweed::platform
