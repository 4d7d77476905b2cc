/*
 * Hands page cache drops to one worker thread, started at the first request, which calls
 * posix_fadvise with POSIX_FADV_DONTNEED. A single pending range, a descriptor with its from and
 * to under the mutex, passes from drop() to work(), and wait() watches the same state for the end.
 * Only the descriptor's number is passed, so closing the file before wait() returns could send the
 * call to another file.
 */
#include "platform/cache_dropper.h"

#include <fcntl.h>

#include <algorithm>
#include <csignal>
#include <new>
#include <system_error>

#include "platform/held_signals.h"

namespace logweed::platform {

CacheDropper::~CacheDropper() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  asked_.notify_one();
  thread_.join();
}

bool CacheDropper::drop(const Fd& file, std::uint64_t from, std::uint64_t to) {
  if (failed_) return false;
  if (!thread_.joinable()) {
    sigset_t all;
    sigfillset(&all);
    // A new thread inherits the creator's signal mask.
    const HeldSignals held(all);
    try {
      thread_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
      failed_ = true;
      return false;
    } catch (const std::bad_alloc&) {
      failed_ = true;
      return false;
    }
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Another file's range is dropped first: it names that file alone.
    done_.wait(lock, [this, &file] { return fd_ == file.get() || (from_ == to_ && !working_); });
    // A range of the same file still waiting grows to take this one in.
    if (fd_ == file.get() && from_ != to_) {
      // The union also covers a gap between the two: [0, 4096) waiting and [8192, 12288) asked for
      // become [0, 12288).
      from_ = std::min(from_, from);
      to_ = std::max(to_, to);
    } else {
      fd_ = file.get();
      from_ = from;
      to_ = to;
    }
  }
  asked_.notify_one();
  return true;
}

void CacheDropper::wait() {
  if (!thread_.joinable()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return from_ == to_ && !working_; });
}

void CacheDropper::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    asked_.wait(lock, [this] { return quit_ || from_ != to_; });
    if (quit_) return;
    const int fd = fd_;
    const std::uint64_t from = from_, to = to_;
    // Emptying the range before unlocking lets drop() queue more of the same file during the call;
    // working_ keeps wait() from taking the empty range for finished work.
    from_ = to_;
    working_ = true;
    lock.unlock();
    ::posix_fadvise(fd, static_cast<off_t>(from), static_cast<off_t>(to - from), POSIX_FADV_DONTNEED);
    lock.lock();
    working_ = false;
    done_.notify_all();
  }
}

}  // namespace logweed::platform
