// The extended attributes a file's replacement keeps: its access control
// list (system.posix_acl_access) and the user's own attributes (user.*).
// Others stay with the system: security labels are the policy's to give,
// trusted.* is root's, and capabilities never pass to another file.
#pragma once

#include <string>

namespace platform {

// True for a name the replacement copies.
bool is_kept_attribute(const std::string& name);

// Copies the kept attributes of the file at from (a symbolic link there is
// not followed) onto the open file to, where both file systems have them.
// A file of one's own takes them; setting an access control list sets the
// permission bits with it. 0, or the errno of the first that could not be
// read or set (ENOTSUP where the file system of to has none of that kind);
// the others are still copied.
int copy_kept_attributes(const std::string& from, int to);

}  // namespace platform
