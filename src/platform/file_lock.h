// An exclusive advisory lock (flock) for mutual exclusion with other
// processes. It is held on a private duplicate descriptor, so it survives
// the caller closing and reopening the file, and lasts until release() or
// process exit. Being advisory, it does not block processes that take no
// lock.
#pragma once

#include <string>

#include "platform/directory.h"
#include "platform/fd.h"
#include "platform/result.h"

namespace logweed::platform {

class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { release(); }

  // Locks the open file through a duplicate of its descriptor, polling for
  // at most wait_ms while another process holds the lock. A lock still held
  // by another when the wait runs out is an error whose busy() is true.
  [[nodiscard]] Status acquire(const Fd& file, int wait_ms);
  void release();
  [[nodiscard]] bool held() const { return fd_.valid(); }
  // The duplicate that holds the lock (same access mode as the file), to
  // pass to this layer's calls on the file.
  operator const Fd&() const noexcept { return fd_; }  // NOLINT(google-explicit-constructor)

 private:
  Fd fd_;
};

// Cleans up a file this program created but will not use (it stopped before
// it could lock or reopen it): unlinks name in dir if it still names the open file,
// that file is empty, and the lock can be taken through file (which may
// already hold it). The next process to lock the name then creates a fresh
// file instead of locking an orphan.
void remove_made_file(const Directory& dir, const std::string& name, const Fd& file);

}  // namespace logweed::platform
