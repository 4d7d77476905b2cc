// The mask matcher's search: the Teddy prefilter over blocks of positions,
// and at each position it lets through, the lookup of the masks whose
// fingerprint (or whose own bytes, for short masks) lies there.
#include <algorithm>
#include <bit>
#include <cstring>

#include "text/mask_keys.h"
#include "text/mask_layout.h"
#include "text/masks.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace logweed::text {

namespace {

constexpr std::size_t kFilterBytes = kMaskFilterBytes;

}  // namespace

#if defined(__x86_64__)
namespace {

// The Teddy prefilter at one vector width, with its nibble tables held in
// registers. candidates() returns a bit per position of a block: set when
// some bucket survives the AND of the tables looked up (with a byte
// shuffle) by the low and high nibble of each of the three bytes there.
// 16 positions per step with SSSE3, 32 with AVX2.
struct Filter16 {
  static constexpr std::size_t kBlock = 16;
  __m128i low[kFilterBytes];
  __m128i high[kFilterBytes];

  __attribute__((target("ssse3")))
  Filter16(const std::uint8_t (&low_half)[kFilterBytes][16], const std::uint8_t (&high_half)[kFilterBytes][16]) {
    for (std::size_t j = 0; j < kFilterBytes; ++j) {
      low[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(low_half[j]));
      high[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(high_half[j]));
    }
  }
  __attribute__((target("ssse3"))) std::uint32_t candidates(const char* p) const {
    const __m128i halves = _mm_set1_epi8(0x0F);
    __m128i groups = _mm_set1_epi8(-1);
    for (std::size_t j = 0; j < kFilterBytes; ++j) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
      const __m128i lo = _mm_shuffle_epi8(low[j], _mm_and_si128(v, halves));
      const __m128i hi = _mm_shuffle_epi8(high[j], _mm_and_si128(_mm_srli_epi16(v, 4), halves));
      groups = _mm_and_si128(groups, _mm_and_si128(lo, hi));
    }
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(groups, _mm_setzero_si128()))) ^ 0xFFFFu;
  }
};

struct Filter32 {
  static constexpr std::size_t kBlock = 32;
  __m256i low[kFilterBytes];
  __m256i high[kFilterBytes];

  // vpshufb looks up within each 128-bit lane, so both lanes hold the table.
  __attribute__((target("avx2")))
  Filter32(const std::uint8_t (&low_half)[kFilterBytes][16], const std::uint8_t (&high_half)[kFilterBytes][16]) {
    for (std::size_t j = 0; j < kFilterBytes; ++j) {
      low[j] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(low_half[j])));
      high[j] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(high_half[j])));
    }
  }
  __attribute__((target("avx2"))) std::uint32_t candidates(const char* p) const {
    const __m256i halves = _mm256_set1_epi8(0x0F);
    __m256i groups = _mm256_set1_epi8(-1);
    for (std::size_t j = 0; j < kFilterBytes; ++j) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j));
      const __m256i lo = _mm256_shuffle_epi8(low[j], _mm256_and_si256(v, halves));
      const __m256i hi = _mm256_shuffle_epi8(high[j], _mm256_and_si256(_mm256_srli_epi16(v, 4), halves));
      groups = _mm256_and_si256(groups, _mm256_and_si256(lo, hi));
    }
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(groups, _mm256_setzero_si256())));
  }
};

}  // namespace
#endif

// Whether the mask of record occurs at p, with room bytes of text available
// from p.
inline bool MaskMatcher::same_bytes(const char* p, std::size_t room, std::size_t record) const {
  const std::size_t size = masks_.size_at(record);
  if (size > room) return false;
  const char* mask = masks_.bytes_at(record);
#if defined(__SSE2__)
  if (room >= 16) {
    const auto same = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask)))));
    const std::uint32_t used = size >= 16 ? 0xFFFFu : (1u << size) - 1;
    if ((same & used) != used) return false;
    return size <= 16 || std::memcmp(p + 16, mask + 16, size - 16) == 0;
  }
#endif
  return std::memcmp(p, mask, size) == 0;
}

// The earliest start, at or after from, of a mask of five bytes or more
// whose fingerprint lies at place. Only masks of that fingerprint can
// match there, side by side in their bucket and by offset, largest first:
// the first match is the earliest.
inline std::size_t MaskMatcher::long_start_at(const char* text, std::size_t size, std::size_t from,
                                              std::size_t place) const {
  const std::uint32_t key = mask_key(text + place);
  const std::size_t bucket = bucket_of(key);
  const Entry* last = entries_.data() + buckets_[bucket + 1];
  for (const Entry* e = entries_.data() + buckets_[bucket]; e != last; ++e) {
    const std::uint32_t at = key_of(*e);
    if (at != key) {
      if (at > key) break;
      continue;
    }
    const std::size_t offset = e->offset();
    if (place - from < offset) continue;  // would start before from
    const std::size_t start = place - offset;
    if (same_bytes(text + start, size - start, e->record())) return start;
  }
  return std::string_view::npos;
}

// The earliest start, at or after from, of a mask whose fingerprint (for
// short masks, whose first bytes) lies at place; npos when there is none.
// The two-byte bitmap rejects most positions first, even after the Teddy
// prefilter, whose buckets pass positions whose bytes match different
// masks of one bucket.
inline std::size_t MaskMatcher::start_at(const char* text, std::size_t size, std::size_t from,
                                         std::size_t place) const {
  const char* p = text + place;
  const std::size_t room = size - place;
  const bool single_here = masks_.any_single() && masks_.single(static_cast<unsigned char>(p[0]));
  if (room < 2) return single_here ? place : std::string_view::npos;
  const std::uint32_t pair = pair_key(p);
  if ((pair_seen_[pair / 64] >> (pair % 64) & 1) == 0) return single_here ? place : std::string_view::npos;
  if (room >= 4 && !entries_.empty()) {
    const std::size_t start = long_start_at(text, size, from, place);
    if (start != std::string_view::npos) return start;
  }
  // Every mask left begins at place.
  if (single_here) return place;
  const auto begins = [pair](const std::vector<std::uint64_t>& pairs) {
    return !pairs.empty() && (pairs[pair / 64] >> (pair % 64) & 1) != 0;
  };
  const auto& fours = masks_.fours();
  if (room >= 4 && begins(four_pairs_) && std::binary_search(fours.begin(), fours.end(), mask_key(p))) return place;
  const auto& threes = masks_.threes();
  if (room >= 3 && begins(three_pairs_) && std::binary_search(threes.begin(), threes.end(), three_key(p))) return place;
  if (masks_.any_two() && masks_.two(pair)) return place;
  return std::string_view::npos;
}

// A match found at one position is the answer only if no match found at a
// later position starts earlier, which one with a larger fingerprint offset
// can. Beyond the best start plus the largest offset, none can.
inline void MaskMatcher::look_at(const char* s, std::size_t n, std::size_t from, std::size_t place,
                                 Finding& found) const {
  const std::size_t start = start_at(s, n, from, place);
  if (start < found.best) {
    found.best = start;
    found.limit = std::min(n, start + longest_offset_);
  }
}

std::size_t MaskMatcher::find_plain(const char* s, std::size_t n, std::size_t from, std::size_t place,
                                    Finding found) const {
  for (; place < found.limit; ++place) look_at(s, n, from, place, found);
  return found.best;
}

#if defined(__x86_64__)
// Runs the prefilter a block of positions at a time; the final positions,
// too few for a full block, are covered by one last block overlapping the
// previous one. Text shorter than one block falls back to the next
// narrower width. No vector value crosses a call: each width's entry point
// below inlines the template (flatten) with its target's instructions.
template <typename Filter>
std::size_t MaskMatcher::find_filtered(const char* s, std::size_t n, std::size_t from) const {
  constexpr std::size_t kBlock = Filter::kBlock, kReach = kBlock + kFilterBytes - 1;
  if (n < kReach) {
    if constexpr (kBlock > Filter16::kBlock) {
      return find_16(s, n, from);
    } else {
      return find_plain(s, n, from, from, Finding{std::string_view::npos, n});
    }
  }
  const Filter filter(low_half_, high_half_);
  Finding found{std::string_view::npos, n};
  std::size_t i = from;
  while (i < found.limit && i < n - kFilterBytes + 1) {
    const std::size_t block = std::min(i, n - kReach);
    std::uint32_t bits = filter.candidates(s + block) & (~std::uint32_t{0} << (i - block));
    for (; bits != 0; bits &= bits - 1) {
      const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(bits));
      if (at >= found.limit) break;
      look_at(s, n, from, at, found);
    }
    i = block + kBlock;
  }
  return find_plain(s, n, from, i, found);
}

__attribute__((target("ssse3"), flatten)) std::size_t MaskMatcher::find_16(const char* s, std::size_t n,
                                                                           std::size_t from) const {
  return find_filtered<Filter16>(s, n, from);
}

__attribute__((target("avx2"), flatten)) std::size_t MaskMatcher::find_32(const char* s, std::size_t n,
                                                                          std::size_t from) const {
  return find_filtered<Filter32>(s, n, from);
}
#endif

std::size_t MaskMatcher::find(std::string_view text, std::size_t from) const {
  if (masks_.count() == 0 || from >= text.size()) return std::string_view::npos;
#if defined(__x86_64__)
  if (filter_ == 32) return find_32(text.data(), text.size(), from);
  if (filter_ == 16) return find_16(text.data(), text.size(), from);
#endif
  return find_plain(text.data(), text.size(), from, from, Finding{std::string_view::npos, text.size()});
}

}  // namespace logweed::text
