#include "text/line_walker.h"

#include <algorithm>

#include "text/byte_masks.h"

namespace logweed::text {

namespace {

using bytes::byte_masks_plain;
using bytes::ByteMasks;
using bytes::unplain_bits;

// Fills the LF and non-plain bitmaps for n bytes at s: full 64-byte words
// with kMasks, a short final word byte by byte. lf_after says whether the
// byte just past them is an LF.
template <ByteMasks (*kMasks)(const char*)>
inline void mark_lines(const char* s, std::size_t n, bool lf_after, std::uint64_t* lf, std::uint64_t* bad) {
  const std::size_t words = (n + 63) / 64;
  const std::size_t full = n / 64;
  ByteMasks m = full > 0 ? kMasks(s) : byte_masks_plain(s, n);
  for (std::size_t w = 0; w < words; ++w) {
    const std::size_t at = (w + 1) * 64;
    ByteMasks next;
    if (w + 1 < full) {
      next = kMasks(s + at);
    } else if (at < n) {
      next = byte_masks_plain(s + at, n - at);
    } else {
      next.lf = lf_after ? 1u : 0u;
    }
    lf[w] = m.lf;
    bad[w] = unplain_bits(m, next.lf & 1);
    m = next;
  }
}

#if defined(__x86_64__)
// flatten inlines the loop and helpers into this AVX2 function, so no call
// is made per word.
__attribute__((target("avx2"), flatten)) void mark_lines_32(const char* s, std::size_t n, bool lf_after,
                                                            std::uint64_t* lf, std::uint64_t* bad) {
  mark_lines<bytes::byte_masks_32>(s, n, lf_after, lf, bad);
}
#endif

void mark_lines_16(const char* s, std::size_t n, bool lf_after, std::uint64_t* lf, std::uint64_t* bad) {
  mark_lines<bytes::byte_masks_16>(s, n, lf_after, lf, bad);
}

using MarkLinesFn = void (*)(const char*, std::size_t, bool, std::uint64_t*, std::uint64_t*);

MarkLinesFn pick_mark_lines() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return mark_lines_32;
#endif
  return mark_lines_16;
}

const MarkLinesFn mark_lines_fast = pick_mark_lines();

}  // namespace

void LineWalker::resume_at(std::size_t pos) {
  pos_ = pos;
  if (pos < text_.size() && pos >= window_ + words_ * 64) mark(pos - pos % 64);
}

// Marks the window starting at from (a multiple of 64 from the block start);
// an empty block gets one zero word.
void LineWalker::mark(std::size_t from) {
  const std::size_t n = std::min(kWords * 64, text_.size() - from);
  window_ = from;
  words_ = std::max<std::size_t>(1, (n + 63) / 64);
  if (n == 0) {
    lf_[0] = bad_[0] = 0;
    return;
  }
  const bool lf_after = from + n < text_.size() && text_[from + n] == '\n';
  mark_lines_fast(text_.data() + from, n, lf_after, lf_, bad_);
}

}  // namespace logweed::text
