#include "platform/system_calls.h"

#include <cstdio>
#include <unistd.h>

namespace platform {

SystemCalls host_calls() { return SystemCalls{::read, ::pread, ::write, ::fsync, ::rename}; }

SystemCalls system_calls = {::read, ::pread, ::write, ::fsync, ::rename};

}  // namespace platform
