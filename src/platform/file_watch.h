// Sleeping until a file changes, instead of polling it: an inotify watch
// on an open file (the inode, whatever its name is by now) that wakes the
// waiter when a writer appends to it or closes it after writing. Where the
// system cannot watch (no inotify, out of watches or descriptors), a wait
// sleeps a short step instead, so a caller that loops on its own test
// still sees every change, only later.
#pragma once

#include "platform/fd.h"

namespace logweed::platform {

class FileWatch {
 public:
  // Starts watching the open file: a change from now on ends the next wait.
  explicit FileWatch(const Fd& file);

  // Sleeps until the file has been written to or closed by a writer since
  // the last wait (or since the watch began), or most_ms have passed, or a
  // signal came. Returns at once when most_ms is 0 or less.
  void wait(int most_ms);

  // False when the system gave no watch: waits are the short steps.
  [[nodiscard]] bool watching() const { return events_.valid(); }

 private:
  Fd events_;
};

}  // namespace logweed::platform
