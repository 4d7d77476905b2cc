#include "platform/system_calls.h"

#include <cstdio>
#include <unistd.h>

namespace platform {

SystemCalls host_calls() { return SystemCalls{::read, ::pread, ::write, ::fsync, ::fdatasync, ::rename}; }

SystemCalls system_calls = {::read, ::pread, ::write, ::fsync, ::fdatasync, ::rename};

}  // namespace platform
