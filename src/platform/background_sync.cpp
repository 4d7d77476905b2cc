#include "platform/background_sync.h"

#include <cerrno>
#include <csignal>
#include <system_error>

#include "platform/held_signals.h"
#include "platform/system_calls.h"

namespace platform {

bool BackgroundSync::start(int fd) {
  finish();
  done_.store(false, std::memory_order_relaxed);
  error_ = 0;
  // Read the table now: tests swap it only while no worker thread runs.
  int (*const fdatasync)(int) = system_calls.fdatasync;
  sigset_t all;
  sigfillset(&all);
  // A new thread inherits the creator's signal mask, so blocking everything
  // here keeps the worker signal-free from its first instruction.
  const HeldSignals held(all);
  try {
    thread_ = std::thread([this, fd, fdatasync] {
      int error = 0;
      while (fdatasync(fd) != 0) {
        if (errno != EINTR) {
          error = errno;
          break;
        }
      }
      error_ = error;
      done_.store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

int BackgroundSync::finish() {
  if (!thread_.joinable()) return 0;
  thread_.join();
  const int error = error_;
  error_ = 0;
  return error;
}

}  // namespace platform
