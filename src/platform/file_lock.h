// Taking turns on a file with other runs: an exclusive advisory lock, held
// on a descriptor of its own, so that it lasts while the file is closed and
// reopened elsewhere in the program, until released or the program ends.
// Programs that take no lock (the mailers) are never held up by it.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class LockOutcome { Locked, TimedOut, Failed };

class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { release(); }

  // Locks the file open at fd (the lock stays with a duplicate of it),
  // waiting at most wait_ms for another holder to let go.
  LockOutcome acquire(int fd, int wait_ms);
  void release();
  bool held() const { return fd_ >= 0; }
  // The locked file's own descriptor (opened for whatever fd was).
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Device and inode of a file: which file a name or a descriptor stands for.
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
