#include "text/masks.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "text/mask_layout.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace logweed::text {

std::vector<std::string> parse_masks(std::string_view text) {
  std::vector<std::string> masks;
  std::string line;
  auto take = [&masks](std::string& l) {
    if (!l.empty()) {
      const auto first = static_cast<unsigned char>(l.front());
      if (first >= 32 && first <= 126) masks.push_back(l);
    }
    l.clear();
  };
  for (char c : text) {
    if (c == '\n') {
      take(line);
    } else if (c != '\r' && c != 0x1A) {
      line.push_back(c);
    }
  }
  take(line);
  return masks;
}

namespace {

std::uint32_t pair_of(const char* p) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) << 8 | static_cast<unsigned char>(p[1]);
}

std::uint32_t four_bytes(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::uint32_t slot_of(std::uint32_t key, std::uint32_t mask) { return (key * 0x9E3779B1u) >> 7 & mask; }

bool pair_in(const std::vector<std::uint64_t>& bits, std::uint32_t pair) {
  return (bits[pair / 64] >> (pair % 64) & 1) != 0;
}
void add_pair(std::vector<std::uint64_t>& bits, std::uint32_t pair) {
  bits[pair / 64] |= std::uint64_t{1} << (pair % 64);
}

// Builds an open-addressing table (linear probing, load factor at most 1/4)
// over entries sorted by key, so each key's entries are contiguous; each
// slot records the range of its key's entries. Returns the slot mask.
template <typename Entry, typename KeyOf, typename Slot>
std::uint32_t fill_slots(std::vector<Entry>& entries, KeyOf key_of, std::vector<Slot>& slots) {
  std::stable_sort(entries.begin(), entries.end(),
                   [&key_of](const Entry& a, const Entry& b) { return key_of(a) < key_of(b); });
  std::uint32_t size = 16;
  while (size < 4 * entries.size()) size *= 2;
  slots.assign(size, Slot{});
  const std::uint32_t mask = size - 1;
  for (std::uint32_t k = 0; k < entries.size();) {
    const std::uint32_t key = key_of(entries[k]);
    std::uint32_t n = 1;
    while (k + n < entries.size() && key_of(entries[k + n]) == key) ++n;
    std::uint32_t slot = slot_of(key, mask);
    while (slots[slot].count != 0) slot = (slot + 1) & mask;
    slots[slot] = Slot{key, k, n};
    k += n;
  }
  return mask;
}

constexpr std::size_t kFilterBytes = kMaskFilterBytes;

int filter_width() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return 32;
  if (__builtin_cpu_supports("ssse3")) return 16;
#endif
  return 0;
}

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

MaskMatcher::MaskMatcher(std::vector<std::string> masks, std::string_view sample, int widest_filter)
    : masks_(std::move(masks)) {
  const MaskLayout layout = lay_out_masks(masks_, sample);
  offsets_ = layout.offsets;
  heads_.resize(masks_.size());
  for (std::uint32_t id = 0; id < masks_.size(); ++id) {
    const std::string& m = masks_[id];
    if (m.find_first_of("\r\n\x1a") != std::string::npos) within_lines_ = false;
    const std::size_t head = std::min<std::size_t>(m.size(), 16);
    std::memcpy(heads_[id].bytes, m.data(), head);
    heads_[id].used = head == 16 ? 0xFFFFu : (1u << head) - 1;
    heads_[id].size = static_cast<std::uint32_t>(m.size());
    if (m.size() == 1) {
      single_[static_cast<unsigned char>(m[0])] = true;
      any_single_ = true;
    } else if (m.size() == 2 || m.size() == 3) {
      short_ids_.push_back(id);
    }
    longest_offset_ = std::max(longest_offset_, offsets_[id]);
  }
  build_stretches();
  filter_ = masks_.empty() ? 0 : std::min(widest_filter, filter_width());
  if (filter_ != 0) build_filter(layout.groups);
}

void MaskMatcher::build_stretches() {
  pair_seen_.assign(65536 / 64, 0);
  for (std::uint32_t id = 0; id < masks_.size(); ++id) {
    const std::string& m = masks_[id];
    if (m.size() < 2) continue;
    add_pair(pair_seen_, pair_of(m.data() + offsets_[id]));
    if (m.size() >= 4) stretches_.push_back(Stretch{id, offsets_[id]});
  }
  if (stretches_.empty()) return;
  const auto key_of = [this](const Stretch& s) { return four_bytes(masks_[s.id].data() + s.offset); };
  // Among masks sharing a fingerprint, the one with the largest offset
  // starts earliest in the text, so it is tried first.
  std::stable_sort(stretches_.begin(), stretches_.end(),
                   [](const Stretch& a, const Stretch& b) { return a.offset > b.offset; });
  slot_mask_ = fill_slots(stretches_, key_of, stretch_slots_);
}

// Fills the nibble tables: each fingerprint byte sets the mask's bucket bit
// for its low and its high nibble; past the end of a short mask, every
// nibble value does.
void MaskMatcher::build_filter(const std::vector<int>& groups) {
  for (std::uint32_t id = 0; id < masks_.size(); ++id) {
    const std::string& m = masks_[id];
    const char* bytes = m.data() + offsets_[id];
    const auto bit = static_cast<std::uint8_t>(1u << groups[id]);
    for (std::size_t j = 0; j < kFilterBytes; ++j) {
      if (j < m.size()) {
        const auto c = static_cast<unsigned char>(bytes[j]);
        low_half_[j][c & 15] |= bit;
        high_half_[j][c >> 4] |= bit;
      } else {
        for (int h = 0; h < 16; ++h) {
          low_half_[j][h] |= bit;
          high_half_[j][h] |= bit;
        }
      }
    }
  }
}

// Whether mask id occurs at p, with room bytes of text available from p.
inline bool MaskMatcher::same_bytes(const char* p, std::size_t room, std::uint32_t id) const {
  const Head& h = heads_[id];
  if (h.size > room) return false;
#if defined(__SSE2__)
  if (room >= 16) {
    const auto same = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                         _mm_load_si128(reinterpret_cast<const __m128i*>(h.bytes)))));
    if ((same & h.used) != h.used) return false;
    return h.size <= 16 || std::memcmp(p + 16, masks_[id].data() + 16, h.size - 16) == 0;
  }
#endif
  return std::memcmp(p, masks_[id].data(), h.size) == 0;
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
  const bool single_here = any_single_ && single_[static_cast<unsigned char>(p[0])];
  if (room >= 2 && pair_in(pair_seen_, pair_of(p))) {
    if (room >= 4 && !stretches_.empty()) {
      const std::uint32_t key = four_bytes(p);
      for (std::uint32_t slot = slot_of(key, slot_mask_);; slot = (slot + 1) & slot_mask_) {
        const Slot& e = stretch_slots_[slot];
        if (e.count == 0) break;
        if (e.key != key) continue;
        for (std::uint32_t k = e.first; k < e.first + e.count; ++k) {
          const Stretch& st = stretches_[k];
          if (place - from < st.offset) continue;  // would start before from
          const std::size_t start = place - st.offset;
          if (same_bytes(text + start, size - start, st.id)) return start;
        }
        break;
      }
    }
    if (!single_here) {
      for (const std::uint32_t id : short_ids_) {
        if (same_bytes(p, room, id)) return place;
      }
    }
  }
  return single_here ? place : std::string_view::npos;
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
  if (masks_.empty() || from >= text.size()) return std::string_view::npos;
#if defined(__x86_64__)
  if (filter_ == 32) return find_32(text.data(), text.size(), from);
  if (filter_ == 16) return find_16(text.data(), text.size(), from);
#endif
  return find_plain(text.data(), text.size(), from, from, Finding{std::string_view::npos, text.size()});
}

}  // namespace logweed::text
