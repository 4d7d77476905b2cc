// How much memory a child process started now could use.
#pragma once

#include <cstdint>
#include <string_view>

namespace logweed::platform {

// MemAvailable from /proc/meminfo in bytes, falling back to sysconf when it
// is missing; 64-bit, so large machines are not truncated.
std::uint64_t free_memory();

// Parses MemAvailable from meminfo text; 0 when absent.
std::uint64_t mem_available_from(std::string_view meminfo);

}  // namespace logweed::platform
