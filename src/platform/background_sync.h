// An fdatasync that runs in a thread of its own while the program goes on
// writing the file, one at a time. The thread starts with every signal
// blocked, so that the program's signal handlers always run on the thread
// that set them up and find what they read whole.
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

  // Starts an fdatasync of fd, which must stay open until finish(); one
  // still to be finished is finished first, its result dropped. False when
  // no thread can be started.
  bool start(int fd);
  // True from start() until the fdatasync has returned.
  bool busy() const { return thread_.joinable() && !done_.load(std::memory_order_acquire); }
  // Waits for the fdatasync under way, if any: its errno, 0 when it
  // succeeded or none was started.
  int finish();

 private:
  std::thread thread_;
  std::atomic<bool> done_{false};
  int error_ = 0;  // the thread's result, written before done_ is set
};

}  // namespace platform
