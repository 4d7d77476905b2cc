// File identity by device and inode, to detect a file renamed or replaced
// behind the program's back.
#pragma once

#include <cstdint>
#include <string>

namespace logweed::platform {

// Device and inode of a file, plus its size at the time of the stat.
// Equality compares identity only.
struct FileIdentity {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  std::uint64_t size = 0;
  bool operator==(const FileIdentity& o) const { return dev == o.dev && ino == o.ino; }
};
bool identity_of(int fd, FileIdentity& id);
// Follows a symbolic link at path only when follow is set.
bool identity_of(const std::string& path, bool follow, FileIdentity& id);

// True when path (following links if follow is set) names the file open at fd.
bool names_file(const std::string& path, bool follow, int fd);

}  // namespace logweed::platform
