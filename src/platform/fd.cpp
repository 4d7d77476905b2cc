/*
 * Closes descriptors, quietly or with the error reported, and opens files as owned descriptors.
 */
#include "platform/fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_calls.h"

namespace logweed::platform {

void Fd::reset() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Status Fd::close(std::string_view path) {
  // Emptied before the call, so the destructor cannot close the same number again, whatever close
  // returns.
  const int fd = std::exchange(fd_, -1);
  if (fd < 0 || system_calls.close(fd) == 0) return {};
  return last_error("close", path);
}

Result<Fd> open_fd(const std::string& path, int flags, unsigned mode) {
  Fd fd(::open(path.c_str(), flags | O_CLOEXEC, static_cast<mode_t>(mode)));
  if (!fd) return last_error("open", path);
  return fd;
}

}  // namespace logweed::platform
