// Which file a name or an open descriptor stands for, by device and inode,
// so that a file renamed or replaced behind the program's back is told apart.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Device and inode of a file, and its length when it was looked at.
struct FileIdentity {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  std::uint64_t size = 0;
  bool operator==(const FileIdentity& o) const { return dev == o.dev && ino == o.ino; }
};
bool identity_of(int fd, FileIdentity& id);
// A symbolic link at path is followed only when follow is set.
bool identity_of(const std::string& path, bool follow, FileIdentity& id);

// True when path (links followed or not) names the file open at fd.
bool names_file(const std::string& path, bool follow, int fd);

}  // namespace platform
