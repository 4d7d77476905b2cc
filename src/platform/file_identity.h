// File identity by device and inode, to detect a file renamed or replaced
// behind the program's back, and by its birth time where the file system
// keeps one, to tell a file from a later one that was given the inode of a
// removed one (file systems hand a freed inode number out again at once).
#pragma once

#include <cstdint>
#include <string>

#include "platform/directory.h"
#include "platform/fd.h"
#include "platform/result.h"

namespace logweed::platform {

// Device and inode of a file, plus its size at the time of the stat.
// Equality compares device and inode only.
struct FileIdentity {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  std::uint64_t size = 0;
  // When the file was made, in nanoseconds since the epoch (statx), or 0
  // where the file system keeps no birth time (then device and inode are
  // all there is to go by).
  std::int64_t birth_ns = 0;
  bool operator==(const FileIdentity& o) const { return dev == o.dev && ino == o.ino; }
  // The file recorded earlier as recorded, not another made later under its
  // inode: device and inode agree, and the birth time too where the record
  // has one.
  [[nodiscard]] bool is_as_recorded(const FileIdentity& recorded) const {
    return *this == recorded && (recorded.birth_ns == 0 || birth_ns == recorded.birth_ns);
  }
};
[[nodiscard]] Result<FileIdentity> identity_of(const Fd& file);
// Follows a symbolic link at path only when follow is set.
[[nodiscard]] Result<FileIdentity> identity_of(const std::string& path, bool follow);
// A name in the directory; a symbolic link is the link itself.
[[nodiscard]] Result<FileIdentity> identity_of(const Directory& dir, const std::string& name);

// True when path (following links if follow is set) names the open file;
// false too when either cannot be looked at.
bool names_file(const std::string& path, bool follow, const Fd& file);

}  // namespace logweed::platform
