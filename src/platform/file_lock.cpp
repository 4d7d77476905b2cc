#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"

namespace logweed::platform {

namespace {
constexpr int kPollMs = 20;
}  // namespace

Status FileLock::acquire(const Fd& file, int wait_ms) {
  release();
  // flock locks belong to the open file description, not the process, so
  // the lock lives on a private duplicate; another open() of the same file
  // in this process would not hold it.
  Fd own(::fcntl(file.get(), F_DUPFD_CLOEXEC, 3));
  if (!own) return last_error("lock");
  const std::int64_t deadline = monotonic_ms() + wait_ms;
  for (;;) {
    if (::flock(own.get(), LOCK_EX | LOCK_NB) == 0) {
      fd_ = std::move(own);
      return {};
    }
    const int error = errno;
    if (error != EWOULDBLOCK && error != EINTR) return error_of(error, "lock");
    if (error == EWOULDBLOCK && monotonic_ms() >= deadline) return error_of(error, "lock");
    if (error == EWOULDBLOCK) sleep_ms(kPollMs);
  }
}

void FileLock::release() {
  if (!fd_) return;
  // Unlock explicitly: other descriptors may share the open file
  // description, and close() alone would leave the lock with them.
  ::flock(fd_.get(), LOCK_UN);
  fd_.reset();
}

void remove_made_file(const Directory& dir, const std::string& name, const Fd& file) {
  struct stat by_fd {};
  if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(file.get(), &by_fd) == 0 && by_fd.st_size == 0 &&
      dir.names(name, file))
    dir.remove(name).ignore();
}

}  // namespace logweed::platform
