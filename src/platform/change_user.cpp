/*
 * Turns a root process into one running as a given account, then confirms it by reading the state
 * back. become_user() shuts off core files and dumping, sets the groups, the group ID and the user
 * ID, shuts off dumping again, clears the capabilities and ends in check_nothing_of_root_left().
 * The steps depend on their order, and the first failure returns at once with the earlier steps
 * still in effect.
 */
#include "platform/change_user.h"

#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace logweed::platform {

namespace {

// The three capability sets, as capget gives them (two words each).
struct CapabilitySets {
  __user_cap_data_struct words[_LINUX_CAPABILITY_U32S_3];
};

int capget_now(CapabilitySets& sets) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return static_cast<int>(::syscall(SYS_capget, &header, sets.words));
}

// Drops every capability the process still holds; a process may always
// give up its own.
int drop_capabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  CapabilitySets none{};
  return static_cast<int>(::syscall(SYS_capset, &header, none.words));
}

bool no_capability_left() {
  CapabilitySets sets{};
  // Sets that cannot be read count as capabilities left, so the check fails rather than passes.
  if (capget_now(sets) != 0) return false;
  return std::all_of(std::begin(sets.words), std::end(sets.words), [](const __user_cap_data_struct& w) {
    return w.effective == 0 && w.permitted == 0 && w.inheritable == 0;
  });
}

Status no_core_and_no_debugger() {
  // With the hard limit at 0 too, a process without privilege cannot raise the soft limit again.
  const rlimit none{0, 0};
  if (::setrlimit(RLIMIT_CORE, &none) != 0) return last_error("setrlimit");
  if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) return last_error("prctl");
  return {};
}

Status left(const char* what) { return refusal_of("check", {}, what); }

Status check_nothing_of_root_left(const Account& account, const std::vector<gid_t>& groups) {
  uid_t ruid = 0, euid = 0, suid = 0;
  gid_t rgid = 0, egid = 0, sgid = 0;
  if (::getresuid(&ruid, &euid, &suid) != 0) return last_error("getresuid");
  if (::getresgid(&rgid, &egid, &sgid) != 0) return last_error("getresgid");
  const auto uid = static_cast<uid_t>(account.uid);
  const auto gid = static_cast<gid_t>(account.gid);
  if (ruid != uid || euid != uid || suid != uid) return left("a user ID other than the user's is left");
  if (rgid != gid || egid != gid || sgid != gid) return left("a group ID other than the user's is left");
  // One slot more than expected, so that a single extra group is read and then caught by the
  // search below; with more extras than that getgroups fails with EINVAL, which is returned as an
  // error.
  std::vector<gid_t> now(groups.size() + 1);
  const int count = ::getgroups(static_cast<int>(now.size()), now.data());
  if (count < 0) return last_error("getgroups");
  now.resize(static_cast<std::size_t>(count));
  for (gid_t g : now) {
    if (std::find(groups.begin(), groups.end(), g) == groups.end()) return left("a group of root's is left");
  }
  // The one test that matters: root could be taken back.
  if (::setuid(0) == 0) return left("setuid(0) succeeded");
  if (!no_capability_left()) return left("a capability is left");
  if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) return left("the process is dumpable");
  rlimit core{};
  if (::getrlimit(RLIMIT_CORE, &core) != 0 || core.rlim_cur != 0 || core.rlim_max != 0)
    return left("a core file could be written");
  return {};
}

}  // namespace

bool running_as_root() { return ::geteuid() == 0; }

Status become_user(const Account& account, const std::vector<unsigned>& groups) {
  // Refused before anything is changed; for uid 0 the closing setuid(0) test could not tell
  // success from failure.
  if (account.uid == 0) return left("root is no user to change to");
  if (Status hidden = no_core_and_no_debugger(); !hidden) return hidden;
  std::vector<gid_t> ids;
  ids.reserve(groups.size() + 1);
  ids.push_back(static_cast<gid_t>(account.gid));
  for (unsigned g : groups) {
    // Primary group 100 with groups {100, 27} gives {100, 27}: the primary group stays first and
    // is not listed twice.
    if (std::find(ids.begin(), ids.end(), static_cast<gid_t>(g)) == ids.end()) ids.push_back(static_cast<gid_t>(g));
  }
  // Groups and group ID go before the user ID: setting them takes privileges that setresuid to an
  // ordinary user normally gives up.
  if (::setgroups(ids.size(), ids.data()) != 0) return last_error("setgroups");
  const auto gid = static_cast<gid_t>(account.gid);
  if (::setresgid(gid, gid, gid) != 0) return last_error("setresgid");
  const auto uid = static_cast<uid_t>(account.uid);
  if (::setresuid(uid, uid, uid) != 0) return last_error("setresuid");
  // A change of credentials resets the dumpable flag; and a parent that set
  // SECBIT_KEEP_CAPS or SECBIT_NO_SETUID_FIXUP would have had capabilities
  // survive the change.
  if (Status hidden = no_core_and_no_debugger(); !hidden) return hidden;
  if (drop_capabilities() != 0) return last_error("capset");
  return check_nothing_of_root_left(account, ids);
}

}  // namespace logweed::platform
