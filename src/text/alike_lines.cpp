#include "text/alike_lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "text/byte_masks.h"

namespace logweed::text {

namespace {

using bytes::byte_masks_plain;
using bytes::ByteMasks;
using bytes::unplain_bits;

// Bitmask scan over 64-byte blocks: the LF, CR and 0x1A masks give each
// line's end and whether it is plain; the stretch test is two masked
// 64-bit compares at the line start.
template <ByteMasks (*kMasks)(const char*)>
inline AlikeRun skip_alike(const char* s, std::size_t n, std::size_t pos, const LineStretch& stretch) {
  std::uint64_t want[2] = {}, used[2] = {};
  unsigned char used_bytes[16] = {};
  std::memset(used_bytes, 0xFF, std::min<std::size_t>(stretch.size, 16));
  std::memcpy(want, stretch.want, sizeof want);
  std::memcpy(used, used_bytes, sizeof used);
  want[0] &= used[0];
  want[1] &= used[1];
  AlikeRun run{pos, 0, false};
  // Whether the line at b holds the stretch, b + stretch.at + 16 being
  // within text.
  const auto holds = [&](std::size_t b) {
    std::uint64_t here[2];
    std::memcpy(here, s + b + stretch.at, sizeof here);
    return (((here[0] & used[0]) ^ want[0]) | ((here[1] & used[1]) ^ want[1])) == 0;
  };
  // The same; false too near the end of text.
  const auto alike = [&](std::size_t b) {
    if (b + stretch.at + 16 > n) return false;
    if (holds(b)) return true;
    run.unlike = true;
    return false;
  };
  if (!alike(pos)) return run;
  bool dirty = false;  // the current line has a non-plain byte
  for (std::size_t c = pos - pos % 64; c < n; c += 64) {
    const std::size_t len = std::min<std::size_t>(64, n - c);
    const ByteMasks m = len == 64 ? kMasks(s + c) : byte_masks_plain(s + c, len);
    const std::uint64_t lf_after = c + 64 < n && s[c + 64] == '\n' ? 1 : 0;
    const std::uint64_t bad_bits = unplain_bits(m, lf_after);
    const std::uint64_t from_line = run.end > c ? ~std::uint64_t{0} << (run.end - c) : ~std::uint64_t{0};
    std::uint64_t lfs = m.lf & from_line;
    std::uint64_t bads = bad_bits & from_line;
    // The usual block: plain lines, every next line comparable without
    // looking at the end of text; only the comparisons remain per line.
    if (!dirty && bads == 0 && c + 64 + stretch.at + 16 <= n) {
      for (std::uint64_t rest = lfs; rest != 0; rest &= rest - 1) {
        const std::size_t next = c + static_cast<std::size_t>(std::countr_zero(rest)) + 1;
        if (holds(next)) continue;
        run.lines += static_cast<std::size_t>(std::popcount(lfs & ~(rest & (rest - 1))));
        run.end = next;
        run.unlike = true;
        return run;
      }
      if (lfs != 0) {
        run.lines += static_cast<std::size_t>(std::popcount(lfs));
        run.end = c + 64 - static_cast<std::size_t>(std::countl_zero(lfs));
      }
      continue;
    }
    for (; lfs != 0; lfs &= lfs - 1) {
      const int k = std::countr_zero(lfs);
      const std::uint64_t upto = k == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << k) - 1;
      if (dirty || (bads & upto) != 0) return run;
      run.end = c + static_cast<std::size_t>(k) + 1;
      ++run.lines;
      if (!alike(run.end)) return run;
      bads &= ~upto;
    }
    dirty |= bads != 0;
  }
  return run;  // the last line has no LF
}

AlikeRun skip_alike_16(const char* s, std::size_t n, std::size_t pos, const LineStretch& stretch) {
  return skip_alike<bytes::byte_masks_16>(s, n, pos, stretch);
}

#if defined(__x86_64__)
__attribute__((target("avx2"), flatten)) AlikeRun skip_alike_32(const char* s, std::size_t n, std::size_t pos,
                                                                const LineStretch& stretch) {
  return skip_alike<bytes::byte_masks_32>(s, n, pos, stretch);
}
#endif

using SkipAlikeFn = AlikeRun (*)(const char*, std::size_t, std::size_t, const LineStretch&);

SkipAlikeFn pick_skip_alike() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return skip_alike_32;
#endif
  return skip_alike_16;
}

const SkipAlikeFn skip_alike_fast = pick_skip_alike();

}  // namespace

AlikeRun skip_alike_lines(std::string_view text, std::size_t pos, const LineStretch& stretch) {
  if (stretch.size == 0 || stretch.size > 16 || pos >= text.size()) return AlikeRun{pos, 0, false};
  return skip_alike_fast(text.data(), text.size(), pos, stretch);
}

}  // namespace logweed::text
