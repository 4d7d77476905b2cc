// Dropping a file's cached pages on a worker thread. Freeing a large range
// of the page cache takes the kernel a while; the reader that no longer
// needs the pages goes on meanwhile. Requests that come while the worker is
// busy join the next one. The worker runs with all signals blocked.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/fd.h"

namespace logweed::platform {

class CacheDropper {
 public:
  CacheDropper() = default;
  CacheDropper(const CacheDropper&) = delete;
  CacheDropper& operator=(const CacheDropper&) = delete;
  ~CacheDropper();

  // Asks for the pages of file in [from, to) to leave the page cache. The
  // file must stay open until wait(). False when no worker can be started
  // (the caller then drops them itself).
  [[nodiscard]] bool drop(const Fd& file, std::uint64_t from, std::uint64_t to);
  // Waits until every range asked for is dropped.
  void wait();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable asked_;
  std::condition_variable done_;
  int fd_ = -1;
  std::uint64_t from_ = 0;
  std::uint64_t to_ = 0;  // the range asked for and not yet begun: empty when from_ == to_
  bool working_ = false;
  bool quit_ = false;
  bool failed_ = false;  // the worker could not be started
  std::thread thread_;
};

}  // namespace logweed::platform
