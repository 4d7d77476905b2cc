// Whether a file or directory could have been put there or changed by a
// user other than the one running the program: the checks sudo, ssh and
// logrotate make before they use a file. A reason is a short phrase for a
// detail line ("owned by uid 1001", "writable by its group"); empty means
// the file may be used.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Owner, group and mode (file type and permission bits) of a file.
struct Ownership {
  unsigned uid = 0;
  unsigned gid = 0;
  unsigned mode = 0;
};
bool ownership_of(int fd, Ownership& o);
// A symbolic link at path is looked at itself unless follow is set.
bool ownership_of(const std::string& path, bool follow, Ownership& o);

// The user the program runs as (its effective user id).
unsigned running_user();
// The groups the program runs in: its effective group and the others.
std::vector<unsigned> running_groups();

// A user's or a group's name, or "uid N" / "gid N" where it has none.
std::string user_name(unsigned uid);
std::string group_name(unsigned gid);

// Why user may not trust a file: not a regular file, owned by another user
// than user and root, or writable by its group or by others.
std::string untrusted_file_reason(const Ownership& file, unsigned user);

// Who besides root may change what a directory holds: its owner when that is
// not root, a group other than root's that may write it, or every user. In
// a sticky directory of root's (as /tmp) only a file's owner may remove or
// rename it, so its write bits let nobody change root's files.
struct OtherWriters {
  enum class Kind { None, Owner, Group, Everyone };
  Kind kind = Kind::None;
  std::string name;  // the owner's or the group's name
};
OtherWriters other_writers_of(const Ownership& directory);
// The same for what an access control list (the system.posix_acl_access
// attribute's bytes) adds: a named user or group other than root's with
// write permission that the list's mask lets through.
OtherWriters acl_writers_in(std::string_view acl);
// Both for the directory at path (links followed): its mode and owner,
// then its access control list, where it is not sticky. Nothing when it
// cannot be looked at.
std::optional<OtherWriters> other_writers_of_directory(const std::string& path);

// True when a process running as user in groups may give a file of its own
// this owner and group: root may; another user only its own uid, and a
// group it belongs to.
bool may_give_owner_and_group(unsigned uid, unsigned gid, unsigned user, const std::vector<unsigned>& groups);

// A file read whole through the descriptor that was checked, so that no
// other file can take its name between the check and the read. Either
// error is the errno that kept it from being read, or untrusted says why
// the running user may not trust it, or text is what it holds.
struct TrustedText {
  std::string text;
  int error = 0;
  std::string untrusted;
};
TrustedText read_trusted_file(const std::string& path);

// Why the running user may not trust the file at path (symbolic links
// followed): the system's reason it cannot be looked at, or the reason above.
std::string untrusted_path_reason(const std::string& path);

// For a path that is a symbolic link: why the running user may not follow
// it, when it or a link it leads through is owned by another user than the
// running user and root ("is a symbolic link owned by uid 1001", "leads
// through /srv/data, a symbolic link owned by uid 1001"). Empty for a path
// that is no link, or whose links are all trusted.
std::string untrusted_link_reason(const std::string& path);

}  // namespace platform
