/*
 * Formats into a stack buffer first and makes a second, exactly sized pass only when the result is
 * 512 bytes or longer.
 */
#include "platform/format.h"

#include <cstdarg>
#include <cstdio>

namespace logweed::platform {

std::string format(const char* fmt, ...) {
  char buf[512];
  va_list args;
  va_start(args, fmt);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof buf) return std::string(buf, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  // The first pass used args up, so they are started afresh.
  va_start(args, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, args);
  va_end(args);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

}  // namespace logweed::platform
