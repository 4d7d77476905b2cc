// A seam for the system calls that read, write, sync and rename files and
// set leases: all go through one function table, so a test can inject a
// failure (full disk, I/O error, EXDEV rename, EINTR, refused lease)
// without root or a mount. Only tests change the table.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace logweed::platform {

struct SystemCalls {
  ssize_t (*read)(int fd, void* buf, std::size_t n);
  ssize_t (*pread)(int fd, void* buf, std::size_t n, off_t at);
  ssize_t (*write)(int fd, const void* buf, std::size_t n);
  int (*fsync)(int fd);
  int (*fdatasync)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*set_lease)(int fd, int type);  // fcntl(fd, F_SETLEASE, type)
};

// The system's own calls.
SystemCalls host_calls();

// The table in use; the host's outside tests.
extern SystemCalls system_calls;

}  // namespace logweed::platform
