// printf into a std::string, for the texts the program composes.
#pragma once

#include <string>

namespace platform {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
