// The extended attributes a replacement file inherits: the access ACL
// (system.posix_acl_access) and the user.* namespace. Others are not
// copied: security labels are assigned by policy, trusted.* belongs to
// root, and file capabilities must never move to another file.
#pragma once

#include <string>
#include <vector>

#include "platform/fd.h"
#include "platform/result.h"

namespace logweed::platform {

// The value of the attribute name of the file at path, whatever its size;
// follow: of the file a symbolic link leads to. Fails when it cannot be
// read, or the file has no such attribute (ENODATA).
[[nodiscard]] Result<std::vector<char>> read_attribute(const std::string& path, const std::string& name, bool follow);

// True for an attribute name the replacement copies.
bool is_kept_attribute(const std::string& name);

// Copies the kept attributes of the file at from (without following a
// symbolic link) onto the open file to, where both file systems support
// them. Setting an ACL also sets the permission bits. Fails with the first
// attribute that could not be read or set (ENOTSUP when to's file system
// lacks that kind); the rest are still copied.
[[nodiscard]] Status copy_kept_attributes(const std::string& from, const Fd& to);

}  // namespace logweed::platform
