// A seam for the system calls that read, write, sync, close, rename and
// remove files, set leases and start children: all go through one function table,
// so a test can inject a failure (full disk, I/O error, EXDEV rename,
// EINTR, refused lease) or act at that instant, without root or a mount.
// Only tests change the table.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <cstddef>

namespace logweed::platform {

struct SystemCalls {
  ssize_t (*read)(int fd, void* buf, std::size_t n);
  ssize_t (*pread)(int fd, void* buf, std::size_t n, off_t at);
  ssize_t (*write)(int fd, const void* buf, std::size_t n);
  int (*fsync)(int fd);
  int (*fdatasync)(int fd);
  int (*rename)(int from_dir, const char* from, int to_dir, const char* to);  // renameat
  int (*remove)(int dir, const char* name, int flags);                        // unlinkat
  int (*set_lease)(int fd, int type);                                         // fcntl(fd, F_SETLEASE, type)
  int (*close)(int fd);  // a close whose outcome is looked at (Fd::close)
  int (*spawn)(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
               const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]);  // posix_spawn
};

// The system's own calls.
SystemCalls host_calls();

// The table in use; the host's outside tests.
extern SystemCalls system_calls;

}  // namespace logweed::platform
