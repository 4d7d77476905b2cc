#include "platform/fd.h"

#include <cerrno>
#include <unistd.h>

namespace logweed::platform {

void Fd::reset() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Status Fd::close(std::string_view path) {
  const int fd = std::exchange(fd_, -1);
  if (fd < 0 || ::close(fd) == 0) return {};
  return last_error("close", path);
}

}  // namespace logweed::platform
