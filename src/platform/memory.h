// How much memory a child program started now could use.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// MemAvailable of /proc/meminfo in bytes (a sysconf figure where that is
// missing), the machine's real figure in 64 bits.
std::uint64_t free_memory();

// The same figure taken from the text of a meminfo file; 0 if it has none.
std::uint64_t mem_available_from(std::string_view meminfo);

}  // namespace platform
