// The extended attributes a replacement file inherits: the access ACL
// (system.posix_acl_access) and the user.* namespace. Others are not
// copied: security labels are assigned by policy, trusted.* belongs to
// root, and file capabilities must never move to another file.
#pragma once

#include <string>
#include <vector>

namespace logweed::platform {

// The value of the attribute name of the file at path, whatever its size;
// follow: of the file a symbolic link leads to. False with errno set when
// it cannot be read (ENODATA: the file has no such attribute).
bool read_attribute(const std::string& path, const std::string& name, bool follow, std::vector<char>& value);

// True for an attribute name the replacement copies.
bool is_kept_attribute(const std::string& name);

// Copies the kept attributes of the file at from (without following a
// symbolic link) onto the open file to, where both file systems support
// them. Setting an ACL also sets the permission bits. Returns 0, or the
// errno of the first attribute that could not be read or set (ENOTSUP when
// to's file system lacks that kind); the rest are still copied.
int copy_kept_attributes(const std::string& from, int to);

}  // namespace logweed::platform
