// Taking turns on a file with other processes: an exclusive advisory lock
// (flock), held on a descriptor of its own, so that it lasts while the file
// is closed and reopened elsewhere in the program, until released or the
// program ends. Being advisory, it never holds up a program that takes no
// lock.
#pragma once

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
  // waiting at most wait_ms for another holder to release it.
  LockOutcome acquire(int fd, int wait_ms);
  void release();
  bool held() const { return fd_ >= 0; }
  // The locked file's own descriptor (opened for whatever fd was).
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Removes the empty file at path that this program made and has open at fd,
// unless another process holds its lock: taken through fd (which may hold it
// already), so that whoever locks the file next finds the name gone and
// makes a new file. For a file made in vain, the program stopping before it
// could lock it or open it again.
void remove_made_file(const std::string& path, int fd);

}  // namespace platform
