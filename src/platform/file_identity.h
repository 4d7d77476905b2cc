// File identity by device and inode, to detect a file renamed or replaced
// behind the program's back.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fd.h"
#include "platform/result.h"

namespace logweed::platform {

// Device and inode of a file, plus its size at the time of the stat.
// Equality compares identity only.
struct FileIdentity {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  std::uint64_t size = 0;
  bool operator==(const FileIdentity& o) const { return dev == o.dev && ino == o.ino; }
};
[[nodiscard]] Result<FileIdentity> identity_of(const Fd& file);
// Follows a symbolic link at path only when follow is set.
[[nodiscard]] Result<FileIdentity> identity_of(const std::string& path, bool follow);

// True when path (following links if follow is set) names the open file;
// false too when either cannot be looked at.
bool names_file(const std::string& path, bool follow, const Fd& file);

}  // namespace logweed::platform
