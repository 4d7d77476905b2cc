#include "platform/background_sync.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <system_error>

#include "platform/held_signals.h"
#include "platform/system_calls.h"

namespace logweed::platform {

BackgroundSync::~BackgroundSync() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  asked_.notify_one();
  thread_.join();
}

Status BackgroundSync::ensure_worker() {
  if (thread_.joinable()) return {};
  sigset_t all;
  sigfillset(&all);
  // A new thread inherits the creator's signal mask, so blocking everything
  // here keeps the worker signal-free from its first instruction.
  const HeldSignals held(all);
  try {
    thread_ = std::thread([this] { work(); });
  } catch (const std::system_error& failed) {
    return error_of(failed.code().value(), "start a thread");
  }
  return {};
}

Status BackgroundSync::start_write_back(const Fd& file) {
  if (Status started = ensure_worker(); !started) return started;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    fd_ = file.get();
    write_back_ = true;
  }
  asked_.notify_one();
  return {};
}

Status BackgroundSync::start(const Fd& file) {
  // Only one fdatasync at a time: the caller collects the last one first.
  if (Status synced = finish(); !synced) return synced;
  if (Status started = ensure_worker(); !started) return started;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    fd_ = file.get();
    // Read the table now: tests swap it only while the worker is idle.
    fdatasync_ = system_calls.fdatasync;
    error_ = 0;
    sync_ = true;
  }
  asked_.notify_one();
  return {};
}

bool BackgroundSync::busy() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  // sync_ covers the time before the worker picks the request up, the second half the call itself.
  // A plain write-back leaves fdatasync_ null and does not count.
  return sync_ || (working_ && fdatasync_ != nullptr);
}

Status BackgroundSync::finish() {
  if (!thread_.joinable()) return {};
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return !write_back_ && !sync_ && !working_; });
  const int error = std::exchange(error_, 0);
  fd_ = -1;
  if (error != 0) return error_of(error, "fdatasync");
  return {};
}

void BackgroundSync::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    asked_.wait(lock, [this] { return quit_ || write_back_ || sync_; });
    if (quit_) return;
    const int fd = fd_;
    // An fdatasync starts the write-back of everything itself.
    int (*const fdatasync)(int) = sync_ ? fdatasync_ : nullptr;
    fdatasync_ = fdatasync;
    // Cleared before the mutex is released, so a request made during the call sets its flag anew
    // and is served in the next round.
    write_back_ = sync_ = false;
    working_ = true;
    lock.unlock();
    int error = 0;
    if (fdatasync != nullptr) {
      while (fdatasync(fd) != 0) {
        if (errno != EINTR) {
          error = errno;
          break;
        }
      }
    } else {
#if defined(__linux__)
      ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    }
    lock.lock();
    // A write-back leaves error_ alone, otherwise its 0 would wipe out the errno of an fdatasync
    // not yet collected by finish().
    if (fdatasync != nullptr) error_ = error;
    fdatasync_ = nullptr;
    working_ = false;
    done_.notify_all();
  }
}

}  // namespace logweed::platform
