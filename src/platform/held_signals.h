// Helpers for state shared with signal handlers, which must be updated with
// those signals blocked so a handler never sees it half written.
#pragma once

#include <pthread.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace logweed::platform {

// RAII signal block: blocks a set for the scope and restores the thread's
// previous mask on exit, whether by return or by throw.
class HeldSignals {
 public:
  explicit HeldSignals(const sigset_t& set) { ::pthread_sigmask(SIG_BLOCK, &set, &before_); }
  // A set of one signal.
  explicit HeldSignals(int sig) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::pthread_sigmask(SIG_BLOCK, &set, &before_);
  }
  ~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t before_;
};

// Copies text into a fixed buffer, truncated to room bytes; returns the
// number of bytes copied.
inline std::size_t copy_cut(char* to, std::size_t room, std::string_view text) {
  const std::size_t n = text.size() < room ? text.size() : room;
  if (n > 0) std::memcpy(to, text.data(), n);
  return n;
}

}  // namespace logweed::platform
