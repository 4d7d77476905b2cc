// Giving up root for good, to work as another user: the change su makes
// (without su or PAM), and the checks that it is complete.
#pragma once

#include <vector>

#include "platform/accounts.h"
#include "platform/result.h"

namespace logweed::platform {

// Becomes the account, for good: no core file and not dumpable (so the
// user cannot read the memory of a process that was root a moment ago),
// then the groups (as given, the account's primary group first), the group
// ID and the user ID, each real, effective and saved. Then checks that
// nothing of root is left: the IDs read back, setuid(0) fails, no
// capability in any set, still not dumpable and no core. A failure is the
// step that failed, or what was left ("setuid(0) succeeded"); the caller
// must stop at once, since the process may be half changed.
[[nodiscard]] Status become_user(const Account& account, const std::vector<unsigned>& groups);

// Whether the process runs as root (its effective user ID is 0).
bool running_as_root();

}  // namespace logweed::platform
