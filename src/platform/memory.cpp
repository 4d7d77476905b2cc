#include "platform/memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/fd.h"

namespace logweed::platform {

std::uint64_t mem_available_from(std::string_view meminfo) {
  const std::string_view key = "MemAvailable:";
  std::size_t at = meminfo.find(key);
  if (at == std::string_view::npos) return 0;
  at += key.size();
  while (at < meminfo.size() && (meminfo[at] == ' ' || meminfo[at] == '\t')) ++at;
  std::uint64_t kb = 0;
  bool any = false;
  while (at < meminfo.size() && meminfo[at] >= '0' && meminfo[at] <= '9') {
    // Further digits are skipped once kb reaches 2^50, so kb stays below 10 * 2^50 and the
    // multiplication by 1024 still fits in 64 bits.
    if (kb < (std::uint64_t{1} << 50)) kb = kb * 10 + static_cast<std::uint64_t>(meminfo[at] - '0');
    any = true;
    ++at;
  }
  return any ? kb * 1024 : 0;
}

std::uint64_t free_memory() {
  std::uint64_t bytes = 0;
  if (const Result<Fd> meminfo = open_fd("/proc/meminfo", O_RDONLY)) {
    std::string text(8192, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = ::read(meminfo->get(), text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    bytes = mem_available_from(text);
  }
  if (bytes == 0) {
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && size > 0) bytes = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
  }
  return bytes;
}

}  // namespace logweed::platform
