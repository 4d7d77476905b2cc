// Bitmasks of the LF, CR and 0x1A bytes in a 64-byte block (bit i for byte
// i), built with SIMD compare and movemask; shared by the line walker and
// the alike-line scan inside src/text.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace logweed {

namespace text::bytes {

// One bit per byte of a 64-byte block.
struct ByteMasks {
  std::uint64_t lf = 0, cr = 0, sub = 0;
};

inline ByteMasks byte_masks_plain(const char* s, std::size_t n) {
  ByteMasks m;
  for (std::size_t i = 0; i < n; ++i) {
    m.lf |= static_cast<std::uint64_t>(s[i] == '\n') << i;
    m.cr |= static_cast<std::uint64_t>(s[i] == '\r') << i;
    m.sub |= static_cast<std::uint64_t>(s[i] == 0x1A) << i;
  }
  return m;
}

// The bytes that make a line non-plain: 0x1A, and CR not followed by LF.
// lf_next is bit 0 of the next block's LF mask.
inline std::uint64_t unplain_bits(const ByteMasks& m, std::uint64_t lf_next) {
  return m.sub | (m.cr & ~(m.lf >> 1 | lf_next << 63));
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline std::uint64_t bits_64(__m256i lo, __m256i hi) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(lo))) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))) << 32;
}

__attribute__((target("avx2"))) inline ByteMasks byte_masks_32(const char* s) {
  const __m256i lf_v = _mm256_set1_epi8('\n');
  const __m256i cr_v = _mm256_set1_epi8('\r');
  const __m256i sub_v = _mm256_set1_epi8(0x1A);
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
  ByteMasks m;
  m.lf = bits_64(_mm256_cmpeq_epi8(a, lf_v), _mm256_cmpeq_epi8(b, lf_v));
  m.cr = bits_64(_mm256_cmpeq_epi8(a, cr_v), _mm256_cmpeq_epi8(b, cr_v));
  m.sub = bits_64(_mm256_cmpeq_epi8(a, sub_v), _mm256_cmpeq_epi8(b, sub_v));
  return m;
}

// The same with AVX-512BW: one compare a mask.
__attribute__((target("avx512f,avx512bw"))) inline ByteMasks byte_masks_64(const char* s) {
  const __m512i v = _mm512_loadu_si512(s);
  ByteMasks m;
  m.lf = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n'));
  m.cr = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\r'));
  m.sub = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(0x1A));
  return m;
}
#endif

inline ByteMasks byte_masks_16(const char* s) {
#if defined(__SSE2__)
  ByteMasks m;
  const __m128i lf_v = _mm_set1_epi8('\n');
  const __m128i cr_v = _mm_set1_epi8('\r');
  const __m128i sub_v = _mm_set1_epi8(0x1A);
  for (int i = 0; i < 64; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    m.lf |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf_v)))) << i;
    m.cr |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr_v)))) << i;
    m.sub |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, sub_v)))) << i;
  }
  return m;
#else
  return byte_masks_plain(s, 64);
#endif
}

}  // namespace text::bytes

}  // namespace logweed
