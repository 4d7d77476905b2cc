// The size of the buffers files are read and written through.
#pragma once

#include <cstddef>

namespace platform {

// The size of the buffers: a piece of lines that stays in the processor's
// nearest cache while it is scanned and written on, and large enough that a
// system call per buffer costs nothing worth counting.
inline constexpr std::size_t kIoBufferSize = 256u << 10;

}  // namespace platform
