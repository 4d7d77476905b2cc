// The buffer size for file reads and writes.
#pragma once

#include <cstddef>

namespace logweed::platform {

// Small enough for a block of lines to stay in the L2 cache while it is
// scanned and copied, large enough that one system call per buffer is
// negligible.
inline constexpr std::size_t kIoBufferSize = 256u << 10;

}  // namespace logweed::platform
