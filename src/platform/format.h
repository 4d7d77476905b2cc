// printf-style formatting into a std::string.
#pragma once

#include <string>

namespace logweed::platform {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace logweed::platform
