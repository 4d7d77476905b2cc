// Runs one fdatasync at a time on a worker thread while the caller keeps
// writing. The worker starts with all signals blocked so that signal
// handlers always run on the main thread and never see its state half
// updated.
#pragma once

#include <atomic>
#include <thread>

namespace platform {

class BackgroundSync {
 public:
  BackgroundSync() = default;
  BackgroundSync(const BackgroundSync&) = delete;
  BackgroundSync& operator=(const BackgroundSync&) = delete;
  ~BackgroundSync() { finish(); }

  // Starts an fdatasync of fd; fd must stay open until finish(). A sync
  // still pending is finished first and its result discarded. False when
  // the thread cannot be created.
  bool start(int fd);
  // True from start() until the fdatasync has returned.
  bool busy() const { return thread_.joinable() && !done_.load(std::memory_order_acquire); }
  // Waits for the pending fdatasync, if any. Returns its errno, or 0 on
  // success or when none was started.
  int finish();

 private:
  std::thread thread_;
  std::atomic<bool> done_{false};
  int error_ = 0;  // the thread's result, written before done_ is set
};

}  // namespace platform
