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

// The usual blocks of a run, taken in a loop of their own: whole blocks
// of plain lines, each beginning no more than two lines (a log's lines are
// longer than 32 bytes), every one of them holding the stretch, with room
// behind the block for the compares. Both lines of a block are compared
// with no branch on how many there are; where one is missing, its compare
// (at bit 63 at most, within the text) is made and ignored. Such a block
// adds its lines to the run and ends it at its last LF, as the block's
// line-by-line compares would. Returns the first block it did not take.
// kOneWord: the stretch and the bytes before it in a line fit in 8 bytes
// from the stretch on, one compare a line.
template <ByteMasks (*kMasks)(const char*), bool kOneWord>
inline std::size_t take_usual_blocks(const char* s, std::size_t n, std::size_t c, const LineStretch& stretch,
                                     const std::uint64_t (&want)[2], const std::uint64_t (&used)[2], AlikeRun& run) {
  const auto holds = [&](std::size_t b) {
    std::uint64_t here[2];
    std::memcpy(here, s + b + stretch.at, sizeof here);
    if (kOneWord) return ((here[0] & used[0]) ^ want[0]) == 0;
    return (((here[0] & used[0]) ^ want[0]) | ((here[1] & used[1]) ^ want[1])) == 0;
  };
  std::size_t lines = run.lines;
  std::uint64_t last_lfs = 0;
  std::size_t last_block = 0;
  for (; c + 64 + stretch.at + 16 <= n; c += 64) {
    const ByteMasks m = kMasks(s + c);
    const std::uint64_t lf_after = s[c + 64] == '\n' ? 1 : 0;
    const std::uint64_t lfs = m.lf;
    const std::uint64_t second = lfs & (lfs - 1);
    if ((unplain_bits(m, lf_after) | (second & (second - 1))) != 0) break;
    const auto one = static_cast<std::size_t>(std::min(std::countr_zero(lfs), 63));
    const auto two = static_cast<std::size_t>(std::min(std::countr_zero(second), 63));
    if (((holds(c + one + 1) | (lfs == 0)) & (holds(c + two + 1) | (second == 0))) == 0) break;
    lines += static_cast<std::size_t>(std::popcount(lfs));
    if (lfs != 0) {
      last_lfs = lfs;
      last_block = c;
    }
  }
  run.lines = lines;
  if (last_lfs != 0) run.end = last_block + 64 - static_cast<std::size_t>(std::countl_zero(last_lfs));
  return c;
}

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
  const bool one_word = stretch.size <= 8;
  for (std::size_t c = pos - pos % 64; c < n; c += 64) {
    // From the run's first whole block on (the blocks it has passed end at
    // or before their ends), while no line is dirty.
    if (c >= run.end && !dirty) {
      c = one_word ? take_usual_blocks<kMasks, true>(s, n, c, stretch, want, used, run)
                   : take_usual_blocks<kMasks, false>(s, n, c, stretch, want, used, run);
      if (c >= n) break;
    }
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

#if defined(__x86_64__)
__attribute__((target("avx512f,avx512bw"), flatten)) AlikeRun skip_alike_64(const char* s, std::size_t n,
                                                                            std::size_t pos,
                                                                            const LineStretch& stretch) {
  return skip_alike<bytes::byte_masks_64>(s, n, pos, stretch);
}
#endif

using SkipAlikeFn = AlikeRun (*)(const char*, std::size_t, std::size_t, const LineStretch&);

SkipAlikeFn pick_skip_alike() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return skip_alike_64;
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
