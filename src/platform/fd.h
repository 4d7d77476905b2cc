// The one owner of a file descriptor: move-only, and closed when its owner
// goes, on every path out of a scope (a throw of bad_alloc included).
#pragma once

#include <string>
#include <utility>

#include "platform/result.h"

namespace logweed::platform {

class Fd {
 public:
  Fd() noexcept = default;
  // Takes ownership of an open descriptor (or -1 for none).
  explicit Fd(int fd) noexcept : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  [[nodiscard]] bool valid() const noexcept { return fd_ >= 0; }
  explicit operator bool() const noexcept { return valid(); }

  // The number, for the system calls of this layer only: no layer above
  // holds or passes a raw descriptor.
  [[nodiscard]] int get() const noexcept { return fd_; }
  // Gives up ownership without closing.
  [[nodiscard]] int release() noexcept { return std::exchange(fd_, -1); }

  // Closes, where an error of close() cannot matter (a file only read, or
  // one about to be removed).
  void reset() noexcept;
  // Closes and reports the error of close() (a delayed write error on some
  // file systems). The descriptor is gone either way: close is never retried.
  [[nodiscard]] Status close(std::string_view path = {});

 private:
  int fd_ = -1;
};

// Opens path with open(2)'s flags (close-on-exec is always added) and,
// when creating, mode. The error is the open's, for path.
[[nodiscard]] Result<Fd> open_fd(const std::string& path, int flags, unsigned mode = 0);

}  // namespace logweed::platform
