// Taking turns on a file with other runs: an exclusive advisory lock, held
// on a descriptor of its own, so that it lasts while the file is closed and
// reopened elsewhere in the program, until released or the program ends.
// Programs that take no lock (the mailers) are never held up by it.
#pragma once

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

}  // namespace platform
