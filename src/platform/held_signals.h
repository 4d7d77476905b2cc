// What the signal handlers read is changed with their signals held, so that
// a handler finds it whole: the guard holds a set for a scope and puts the
// thread's mask back as it was, however the scope is left; the copy puts a
// text into a handler's fixed buffer, cut to its room.
#pragma once

#include <pthread.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace platform {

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

// Copies as much of text as room bytes take; returns how much that was.
inline std::size_t copy_cut(char* to, std::size_t room, std::string_view text) {
  const std::size_t n = text.size() < room ? text.size() : room;
  if (n > 0) std::memcpy(to, text.data(), n);
  return n;
}

}  // namespace platform
