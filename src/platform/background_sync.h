// Write-back and fdatasync of a file on a worker thread while the caller
// keeps writing, so that neither ever waits on the disk in the copy's
// path. The worker is started at the first request and lives until the
// object goes; it runs with all signals blocked, so that signal handlers
// always run on the main thread and never see its state half updated.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/fd.h"
#include "platform/result.h"

namespace logweed::platform {

class BackgroundSync {
 public:
  BackgroundSync() = default;
  BackgroundSync(const BackgroundSync&) = delete;
  BackgroundSync& operator=(const BackgroundSync&) = delete;
  ~BackgroundSync();

  // Asks for kernel write-back of what has been written to the file to
  // start (sync_file_range); errors are left for the closing fsync.
  // Requests that come while one is waiting are one request. The file must
  // stay open until finish(). Fails when the worker cannot be started.
  [[nodiscard]] Status start_write_back(const Fd& file);
  // Starts an fdatasync of the file, which must stay open until finish().
  // Fails when the worker cannot be started.
  [[nodiscard]] Status start(const Fd& file);
  // True from start() until that fdatasync has returned.
  bool busy() const;
  // Waits until everything asked for is done: the fdatasync's failure, or
  // done when it succeeded or none was started.
  [[nodiscard]] Status finish();

 private:
  Status ensure_worker();
  void work();

  mutable std::mutex mutex_;
  std::condition_variable asked_;  // to the worker: something to do, or quit
  std::condition_variable done_;   // to the caller: the worker is idle
  int fd_ = -1;                    // the file's descriptor, owned by the caller
  bool write_back_ = false;        // asked for, not yet begun
  bool sync_ = false;              // asked for, not yet begun
  bool working_ = false;           // a call is in progress
  bool quit_ = false;
  int (*fdatasync_)(int) = nullptr;
  int error_ = 0;  // the last fdatasync's errno
  std::thread thread_;
};

}  // namespace logweed::platform
