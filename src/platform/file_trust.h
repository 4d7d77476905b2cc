// Whether a file or directory could have been planted or modified by a user
// other than the one running the program: the ownership and permission
// checks that sudo, ssh and logrotate make before trusting a file. A reason
// is a short phrase for a detail line ("owned by binkd", "writable by its
// group ftn"; a user or group without a name by its number, "owned by uid
// 1001"); empty means the file is trusted.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fd.h"
#include "platform/result.h"

namespace logweed::platform {

// Owner, group and mode (file type and permission bits) of a file.
struct Ownership {
  unsigned uid = 0;
  unsigned gid = 0;
  unsigned mode = 0;
};
[[nodiscard]] Result<Ownership> ownership_of(const Fd& file);
// Stats a symbolic link itself unless follow is set.
[[nodiscard]] Result<Ownership> ownership_of(const std::string& path, bool follow);

// The effective user id.
unsigned running_user();
// The effective group id and the supplementary groups.
std::vector<unsigned> running_groups();

// A user's or a group's name, or "uid N" / "gid N" where it has none.
std::string user_name(unsigned uid);
std::string group_name(unsigned gid);

// Why user should not trust a file: not a regular file, owned by someone
// other than user or root, writable by others, or writable by a group
// other than root's (gid 0) and the user's own (accounts.h: is_own_group).
std::string untrusted_file_reason(const Ownership& file, unsigned user);

// Who besides root can change a directory's entries: a non-root owner, a
// non-root group with write permission, or everyone. A root-owned sticky
// directory (like /tmp) counts as safe: there only a file's owner may
// remove or rename it, so nobody else can replace root's files.
struct OtherWriters {
  enum class Kind { None, Owner, Group, Everyone };
  Kind kind = Kind::None;
  std::string name;  // the owner's or the group's name
};
OtherWriters other_writers_of(const Ownership& directory);
// The same for the writers an ACL adds (the raw system.posix_acl_access
// value): a non-root named user or group with write permission that the
// ACL mask does not clear; a named user that is besides_user does not
// count.
OtherWriters acl_writers_in(std::string_view acl, std::optional<unsigned> besides_user = std::nullopt);
// Both checks for the directory at path (links followed): mode and owner
// first, then the ACL unless the directory is sticky. Fails when the
// directory cannot be stat'ed.
[[nodiscard]] Result<OtherWriters> other_writers_of_directory(const std::string& path);

// How a detail line says who they are: "writable by binkd", "writable by
// group ftn", "writable by others".
std::string writers_phrase(const OtherWriters& writers);

// A directory that a user other than root could change, with who.
struct WritableDirectory {
  std::string path;
  OtherWriters writers;
};
// The first directory on the way to an absolute path, and to the file it
// resolves to, that a user other than root could change (its own
// directory, then each one above it up to /): whoever may change one of
// them may put another file under the name between a check of the file
// and its use. nullopt when there is none.
std::optional<WritableDirectory> directory_others_may_change(const std::string& path);

// True when a process running as user with groups may chown a file it owns
// to uid:gid: always for root; otherwise only to its own uid and a group it
// belongs to.
bool may_give_owner_and_group(unsigned uid, unsigned gid, unsigned user, const std::vector<unsigned>& groups);

// A file read whole through the same descriptor its trust was checked on,
// so no other file can take the name between check and read (no TOCTOU).
// Its contents; or what prevented reading; or, as a refusal, why the file
// is not trusted (untrusted_file_reason), or that it is reached through a
// symbolic link of another user's (which could lead the run to a file the
// user may not read, and show its words).
[[nodiscard]] Result<std::string> read_trusted_file(const std::string& path);

// Why the running user should not trust the file at path (links followed):
// strerror when it cannot be stat'ed, else untrusted_file_reason.
std::string untrusted_path_reason(const std::string& path);

// For a symbolic link: why the running user should not follow it, when it or
// a link in its chain is owned by someone other than that user or root ("is
// a symbolic link owned by binkd", "leads through /srv/data, a symbolic
// link owned by binkd"). Empty when path is not a link or every link in
// the chain is trusted.
std::string untrusted_link_reason(const std::string& path);

}  // namespace logweed::platform
