// Write-back and fdatasync of a file on a worker thread while the caller
// keeps writing, so that neither ever waits on the disk in the copy's
// path. The worker is started at the first request and lives until the
// object goes; it runs with all signals blocked, so that signal handlers
// always run on the main thread and never see its state half updated.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace logweed::platform {

class BackgroundSync {
 public:
  BackgroundSync() = default;
  BackgroundSync(const BackgroundSync&) = delete;
  BackgroundSync& operator=(const BackgroundSync&) = delete;
  ~BackgroundSync();

  // Asks for kernel write-back of what has been written to fd to start
  // (sync_file_range); errors are left for the closing fsync. Requests
  // that come while one is waiting are one request.
  bool start_write_back(int fd);
  // Starts an fdatasync of fd. fd must stay open until finish(). False when
  // the worker cannot be started.
  bool start(int fd);
  // True from start() until that fdatasync has returned.
  bool busy() const;
  // Waits until everything asked for is done. Returns the fdatasync's
  // errno, or 0 on success or when none was started.
  int finish();

 private:
  bool ensure_worker();
  void work();

  mutable std::mutex mutex_;
  std::condition_variable asked_;  // to the worker: something to do, or quit
  std::condition_variable done_;   // to the caller: the worker is idle
  int fd_ = -1;
  bool write_back_ = false;  // asked for, not yet begun
  bool sync_ = false;        // asked for, not yet begun
  bool working_ = false;     // a call is in progress
  bool quit_ = false;
  int (*fdatasync_)(int) = nullptr;
  int error_ = 0;  // the last fdatasync's errno
  std::thread thread_;
};

}  // namespace logweed::platform
