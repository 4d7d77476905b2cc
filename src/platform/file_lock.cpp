#include "platform/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/clock.h"

namespace logweed::platform {

namespace {
constexpr int kPollMs = 20;
}  // namespace

LockOutcome FileLock::acquire(int fd, int wait_ms) {
  release();
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (own < 0) return LockOutcome::Failed;
  // flock locks belong to the open file description, not the process, so
  // the lock lives on a private duplicate; another open() of the same file
  // in this process would not hold it.
  const std::int64_t deadline = monotonic_ms() + wait_ms;
  for (;;) {
    if (::flock(own, LOCK_EX | LOCK_NB) == 0) {
      fd_ = own;
      return LockOutcome::Locked;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      ::close(own);
      return LockOutcome::Failed;
    }
    if (errno == EWOULDBLOCK && monotonic_ms() >= deadline) {
      ::close(own);
      return LockOutcome::TimedOut;
    }
    if (errno == EWOULDBLOCK) sleep_ms(kPollMs);
  }
}

void FileLock::release() {
  if (fd_ < 0) return;
  // Unlock explicitly: other descriptors may share the open file
  // description, and close() alone would leave the lock with them.
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

void remove_made_file(const std::string& path, int fd) {
  const int saved_errno = errno;
  struct stat by_fd {};
  struct stat by_name {};
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &by_fd) == 0 && by_fd.st_size == 0 &&
      ::lstat(path.c_str(), &by_name) == 0 && by_name.st_dev == by_fd.st_dev && by_name.st_ino == by_fd.st_ino)
    ::unlink(path.c_str());
  errno = saved_errno;
}

}  // namespace logweed::platform
