// The system calls that move a file's bytes, make them durable and rename
// a file, taken through one table so that a test can make one of them fail
// (a full disk, an I/O error, a rename across file systems, an interrupted
// call, a lease refused) without root or a mount. Nothing but a test changes the table.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace platform {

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

// The table in use: the host's.
extern SystemCalls system_calls;

}  // namespace platform
