/*
 * Classifies and scans raw log lines by their end bytes, treating LF as the line end and CR and
 * 0x1A as bytes that don't belong to a line's text. The scans locate a byte of interest with
 * memchr or SIMD masks and leave the regular stretches between unread or merely counted. The
 * irregular-byte search passes from wide blocks to narrower ones and then to single bytes, sharing
 * one position and one LF count. Only the line-end search keeps state between calls.
 */
#include "text/line_form.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace logweed::text {

// A CR is allowed only directly before the final LF: "ab\r\n" is plain, while "ab\r\r\n" and an
// unterminated "ab" are not.
bool is_plain_line(std::string_view raw) {
  const std::size_t n = raw.size();
  if (n == 0 || raw[n - 1] != '\n') return false;
  const std::size_t text = n >= 2 && raw[n - 2] == '\r' ? n - 2 : n - 1;
  return std::memchr(raw.data(), '\r', text) == nullptr && std::memchr(raw.data(), 0x1A, text) == nullptr;
}

// Works backwards, so a text given in pieces must be passed last piece first. If only 0x1A bytes,
// or nothing, precede the LF in this piece, end_ stays empty and the next call resumes at the end
// of the earlier piece. Once end_ is set, a further call can overwrite it.
void LineEndSearch::look_at(std::string_view text) {
  std::size_t i = text.size();
  if (!lf_seen_) {
    const void* lf = ::memrchr(text.data(), '\n', text.size());
    if (lf == nullptr) return;
    lf_seen_ = true;
    i = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
  }
  while (i > 0 && text[i - 1] == 0x1A) --i;
  if (i > 0) end_ = text[i - 1] == '\r' ? kCrLf : kLf;
}

// An LF with nothing but 0x1A bytes before it leaves end_ empty and counts as a plain LF; without
// an LF the result is empty.
std::string_view LineEndSearch::result() const { return !end_.empty() ? end_ : lf_seen_ ? kLf : std::string_view(); }

std::string_view last_line_end(std::string_view text) {
  LineEndSearch search;
  search.look_at(text);
  return search.result();
}

// Expects from to be a line start. The result is a candidate: in "a\r#b" the '#' follows a CR, so
// the line is returned although its body starts with 'a'.
std::size_t next_line_led_by(std::string_view text, std::size_t from, char lead) {
  const char* const s = text.data();
  for (std::size_t at = from; at < text.size();) {
    const void* hit = std::memchr(s + at, lead, text.size() - at);
    if (hit == nullptr) break;
    const auto k = static_cast<std::size_t>(static_cast<const char*>(hit) - s);
    // CR and 0x1A count as well as LF because line_body drops them, which can bring lead to the
    // front of the body.
    if (k == from || s[k - 1] == '\n' || s[k - 1] == '\r' || s[k - 1] == 0x1A) {
      // Goes back to the raw line's start: for "ab\n\r#x" from 0, the hit is at 4 and the result
      // is 3.
      const void* lf = k == from ? nullptr : ::memrchr(s + from, '\n', k - from);
      return lf == nullptr ? from : static_cast<std::size_t>(static_cast<const char*>(lf) - s) + 1;
    }
    at = k + 1;
  }
  return text.size();
}

namespace {

// A CR as the last byte of the text is irregular, since no LF can be seen after it.
inline bool irregular_at(const char* s, std::size_t n, std::size_t k) {
  return s[k] == 0x1A || (s[k] == '\r' && (k + 1 >= n || s[k + 1] != '\n'));
}

// Scalar version; lines counts the LFs passed.
inline std::size_t find_irregular_plain(const char* s, std::size_t n, std::size_t i, std::size_t& lines) {
  for (; i < n; ++i) {
    if (irregular_at(s, n, i)) return i;
    lines += s[i] == '\n';
  }
  return n;
}

// SSE2, 16 bytes per step: an unaligned load at i + 1 pairs each CR with
// the byte after it.
std::size_t find_irregular_16(const char* s, std::size_t n, std::size_t i, std::size_t& lines) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i sub = _mm_set1_epi8(0x1A);
  // The load at i + 1 reads up to byte i + 16, hence 17 bytes; the scalar loop takes the rest.
  for (; i + 17 <= n; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
    const __m128i lone_cr = _mm_andnot_si128(_mm_cmpeq_epi8(after, lf), _mm_cmpeq_epi8(here, cr));
    const __m128i bad = _mm_or_si128(lone_cr, _mm_cmpeq_epi8(here, sub));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(bad));
    const unsigned lf_bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, lf)));
    if (mask != 0) {
      const int k = std::countr_zero(mask);
      // Counts only LFs before the hit: for "a\nb" followed by 0x1A, k is 3, the mask is 7 and one
      // line is added.
      lines += static_cast<std::size_t>(std::popcount(lf_bits & ((1u << k) - 1)));
      return i + static_cast<std::size_t>(k);
    }
    lines += static_cast<std::size_t>(std::popcount(lf_bits));
  }
#endif
  return find_irregular_plain(s, n, i, lines);
}

#if defined(__x86_64__)
// AVX2, 32 bytes per step.
__attribute__((target("avx2,popcnt"))) std::size_t find_irregular_32(const char* s, std::size_t n, std::size_t i,
                                                                     std::size_t& lines) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i sub = _mm256_set1_epi8(0x1A);
  for (; i + 33 <= n; i += 32) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 1));
    const __m256i lone_cr = _mm256_andnot_si256(_mm256_cmpeq_epi8(after, lf), _mm256_cmpeq_epi8(here, cr));
    const __m256i bad = _mm256_or_si256(lone_cr, _mm256_cmpeq_epi8(here, sub));
    const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(bad));
    const auto lf_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(here, lf)));
    if (mask != 0) {
      const int k = std::countr_zero(mask);
      lines += static_cast<std::size_t>(std::popcount(lf_bits & ((std::uint32_t{1} << k) - 1)));
      return i + static_cast<std::size_t>(k);
    }
    lines += static_cast<std::size_t>(std::popcount(lf_bits));
  }
  // With 100 bytes from 0, three steps reach 96 and the last four bytes fall through to the scalar
  // loop.
  return find_irregular_16(s, n, i, lines);
}
#endif

using FindIrregularFn = std::size_t (*)(const char*, std::size_t, std::size_t, std::size_t&);

FindIrregularFn pick_find_irregular() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return find_irregular_32;
#endif
  return find_irregular_16;
}

// Chosen once during static initialization, so find_irregular must not be called before that has
// run.
const FindIrregularFn find_irregular_fast = pick_find_irregular();

}  // namespace

std::size_t find_irregular(std::string_view text, std::size_t from, std::size_t& lines) {
  lines = 0;
  if (from >= text.size()) return text.size();
  return find_irregular_fast(text.data(), text.size(), from, lines);
}

std::size_t find_irregular(std::string_view text, std::size_t from) {
  std::size_t lines = 0;
  return find_irregular(text, from, lines);
}

// The result views raw or scratch, so it lasts only while that buffer is unchanged.
std::string_view line_body(std::string_view raw, std::string& scratch, bool& has_lf) {
  has_lf = !raw.empty() && raw.back() == '\n';
  std::string_view body = has_lf ? raw.substr(0, raw.size() - 1) : raw;
  const bool has_cr = std::memchr(body.data(), '\r', body.size()) != nullptr;
  const bool has_sub = std::memchr(body.data(), 0x1A, body.size()) != nullptr;
  if (!has_cr && !has_sub) return body;
  // A sole CR in last place needs no copy, and is dropped even when no LF followed it; "a\rb\r\n"
  // is copied to scratch as "ab".
  if (has_sub || body.find('\r') != body.size() - 1) {
    scratch.clear();
    for (char c : body) {
      if (c != '\r' && c != 0x1A) scratch.push_back(c);
    }
    return scratch;
  }
  return body.substr(0, body.size() - 1);  // only the CR of a CR LF
}

}  // namespace logweed::text
