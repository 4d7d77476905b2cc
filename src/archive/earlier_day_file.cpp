#include "archive/earlier_day_file.h"

#include "platform/fs.h"

namespace logweed {

namespace {
// The same wait as for the day's own file.
constexpr int kLockWaitMs = 10 * 60 * 1000;
}  // namespace

std::string EarlierDayFile::open(const platform::FoundFileRules& rules) {
  for (;;) {
    platform::Result<platform::FoundFile> found = platform::open_found_file(dir_, name_, platform::Access::Read, rules);
    // Gone, or swapped for what the run does not use: not the run's to pack.
    if (!found) return found.error().missing() || found.error().refused() ? std::string() : found.error().reason();
    const platform::Status locked = lock_.acquire(found->fd, kLockWaitMs);
    if (!locked && locked.error().busy()) return name_ + ": another run has held its lock for 10 minutes";
    if (!locked) return "cannot lock " + name_ + ": " + locked.error().reason();
    // Packed and removed, or replaced, by the run that held it.
    if (!dir_.names(name_, lock_)) {
      lock_.release();
      continue;
    }
    const platform::Result<std::uint64_t> length = platform::file_length(lock_);
    if (!length) return "cannot measure " + name_ + ": " + length.error().reason();
    if (*length == 0) {
      remove().ignore();
      lock_.release();
    }
    return {};
  }
}

platform::Status EarlierDayFile::remove() const {
  if (!dir_.names(name_, lock_)) return {};
  if (platform::Status removed = dir_.remove(name_); !removed) return removed;
  // Where the file system cannot sync a directory, the removal still holds.
  dir_.sync().ignore();
  return {};
}

}  // namespace logweed
