// An exclusive advisory lock (flock) for mutual exclusion with other
// processes. It is held on a private duplicate descriptor, so it survives
// the caller closing and reopening the file, and lasts until release() or
// process exit. Being advisory, it does not block processes that take no
// lock.
#pragma once

#include <string>

namespace logweed::platform {

enum class LockOutcome { Locked, TimedOut, Failed };

class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { release(); }

  // Locks the file open at fd through a duplicate of fd, polling for at
  // most wait_ms while another process holds the lock.
  LockOutcome acquire(int fd, int wait_ms);
  void release();
  bool held() const { return fd_ >= 0; }
  // The duplicate descriptor that holds the lock (same access mode as fd).
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Cleans up a file this program created but will not use (it stopped before
// it could lock or reopen it): unlinks path if it still names the file open
// at fd, that file is empty, and the lock can be taken through fd (which may
// already hold it). The next process to lock the name then creates a fresh
// file instead of locking an orphan. Preserves errno.
void remove_made_file(const std::string& path, int fd);

}  // namespace logweed::platform
