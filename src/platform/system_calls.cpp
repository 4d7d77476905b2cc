/*
 * Fills the global call table with the host's own functions.
 */
#include "platform/system_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace logweed::platform {

namespace {
// fcntl is variadic, so the table's pointer needs this fixed signature.
int set_lease(int fd, int type) { return ::fcntl(fd, F_SETLEASE, type); }
}  // namespace

SystemCalls host_calls() {
  // Matched to the fields by position: swapping fsync and fdatasync would still compile.
  return SystemCalls{::read,     ::pread,    ::write,   ::fsync, ::fdatasync,
                     ::renameat, ::unlinkat, set_lease, ::close, ::posix_spawn};
}

SystemCalls system_calls = host_calls();

}  // namespace logweed::platform
