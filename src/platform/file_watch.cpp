#include "platform/file_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/clock.h"

namespace logweed::platform {

namespace {

// Without a watch, how long a wait sleeps: long enough to cost next to no
// processor time, short enough for a writer's close to be seen soon.
constexpr int kStepMs = 2;

}  // namespace

FileWatch::FileWatch(const Fd& file) {
  Fd events(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (!events) return;
  // The descriptor's entry in /proc leads to the open file itself, even one
  // renamed over or removed since it was opened.
  const std::string self = "/proc/self/fd/" + std::to_string(file.get());
  if (::inotify_add_watch(events.get(), self.c_str(), IN_MODIFY | IN_CLOSE_WRITE) < 0) return;
  events_ = std::move(events);
}

void FileWatch::wait(int most_ms) {
  if (most_ms <= 0) return;
  if (!events_) {
    sleep_ms(std::min(most_ms, kStepMs));
    return;
  }
  pollfd ready{events_.get(), POLLIN, 0};
  if (::poll(&ready, 1, most_ms) <= 0) return;
  // Drain what has come: one wake for every change so far.
  std::array<char, 4096> buffer{};
  while (::read(events_.get(), buffer.data(), buffer.size()) > 0) {
  }
}

}  // namespace logweed::platform
