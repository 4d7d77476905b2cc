#include "trim/masks.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "main/run_state.h"
#include "platform/fs.h"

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
  return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) << 8 |
         static_cast<unsigned char>(p[1]);
}

std::uint32_t four_bytes(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::uint32_t slot_of(std::uint32_t key, std::uint32_t mask) { return (key * 0x9E3779B1u) >> 7 & mask; }

bool pair_in(const std::vector<std::uint64_t>& bits, std::uint32_t pair) { return (bits[pair / 64] >> (pair % 64) & 1) != 0; }
void add_pair(std::vector<std::uint64_t>& bits, std::uint32_t pair) { bits[pair / 64] |= std::uint64_t{1} << (pair % 64); }

// A table of at least four slots per key, keys sorted so that the entries
// of one key lie together; fills slots with where each key's entries are.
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

constexpr int kGroups = 8;
constexpr std::size_t kFilterBytes = 3;

int filter_width() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return 32;
  if (__builtin_cpu_supports("ssse3")) return 16;
#endif
  return 0;
}

}  // namespace

MaskMatcher::MaskMatcher(std::vector<std::string> masks) : masks_(std::move(masks)) {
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
    } else if (m.size() == 2) {
      two_ids_.push_back(id);
    }
  }
  build_prefixes();
  filter_ = masks_.empty() ? 0 : filter_width();
  if (filter_ != 0) build_filter();
}

void MaskMatcher::build_prefixes() {
  pair_seen_.assign(65536 / 64, 0);
  std::vector<std::uint32_t> long_ids;
  for (std::uint32_t id = 0; id < masks_.size(); ++id) {
    const std::string& m = masks_[id];
    if (m.size() < 2) continue;
    add_pair(pair_seen_, pair_of(m.data()));
    if (m.size() == 3) three_ids_.push_back(id);
    if (m.size() >= 4) long_ids.push_back(id);
  }
  if (long_ids.empty()) return;
  by_prefix_ = long_ids;
  prefix_mask_ = fill_slots(by_prefix_, [this](std::uint32_t id) { return four_bytes(masks_[id].data()); }, prefixes_);
}

// The filter's tables. A group that holds few distinct first bytes lets
// few places through, so the masks of three bytes or more are grouped by
// their first byte, neighbouring bytes together (they tend to share their
// high half); the shorter masks get groups of their own, since they allow
// any byte where they have none.
void MaskMatcher::build_filter() {
  std::vector<unsigned char> firsts;
  for (const std::string& m : masks_) {
    if (m.size() >= kFilterBytes) firsts.push_back(static_cast<unsigned char>(m[0]));
  }
  std::sort(firsts.begin(), firsts.end());
  firsts.erase(std::unique(firsts.begin(), firsts.end()), firsts.end());
  const bool has_one = any_single_;
  const bool has_two = !two_ids_.empty();
  const int one_group = kGroups - 1;
  const int two_group = has_one ? kGroups - 2 : kGroups - 1;
  const int long_groups = std::max(1, kGroups - (has_one ? 1 : 0) - (has_two ? 1 : 0));
  int group_of_first[256] = {};
  for (std::size_t k = 0; k < firsts.size(); ++k) {
    group_of_first[firsts[k]] = static_cast<int>(k * static_cast<std::size_t>(long_groups) / firsts.size());
  }
  for (const std::string& m : masks_) {
    if (m.empty()) continue;
    const int group = m.size() == 1 ? one_group
                      : m.size() == 2 ? two_group
                                      : group_of_first[static_cast<unsigned char>(m[0])];
    const auto bit = static_cast<std::uint8_t>(1u << group);
    for (std::size_t j = 0; j < kFilterBytes; ++j) {
      if (j < m.size()) {
        const auto c = static_cast<unsigned char>(m[j]);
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

// Whether the mask id lies at p, with room bytes of text from p on.
inline bool MaskMatcher::same_bytes(const char* p, std::size_t room, std::uint32_t id) const {
  const Head& h = heads_[id];
  if (h.size > room) return false;
#if defined(__SSE2__)
  if (room >= 16) {
    const auto same = static_cast<std::uint32_t>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                       _mm_load_si128(reinterpret_cast<const __m128i*>(h.bytes)))));
    if ((same & h.used) != h.used) return false;
    return h.size <= 16 || std::memcmp(p + 16, masks_[id].data() + 16, h.size - 16) == 0;
  }
#endif
  return std::memcmp(p, masks_[id].data(), h.size) == 0;
}

// Whether a mask begins at p, with room bytes of text from p on. The masks
// of four bytes or more are looked up by those four, the shorter ones
// compared one by one. The bit table of first pairs turns most places down
// first, also behind the vector filter: its groups let through places whose
// bytes agree with different masks of a group.
inline bool MaskMatcher::match_here(const char* p, std::size_t room) const {
  if (any_single_ && single_[static_cast<unsigned char>(p[0])]) return true;
  if (room < 2) return false;
  const std::uint32_t pair = pair_of(p);
  if (!pair_in(pair_seen_, pair)) return false;
  if (room >= 4 && !prefixes_.empty()) {
    const std::uint32_t key = four_bytes(p);
    for (std::uint32_t slot = slot_of(key, prefix_mask_);; slot = (slot + 1) & prefix_mask_) {
      const Slot& e = prefixes_[slot];
      if (e.count == 0) break;
      if (e.key != key) continue;
      for (std::uint32_t k = e.first; k < e.first + e.count; ++k) {
        if (same_bytes(p, room, by_prefix_[k])) return true;
      }
      break;
    }
  }
  if (two_ids_.empty() && three_ids_.empty()) return false;
  for (const std::uint32_t id : two_ids_) {
    if (same_bytes(p, room, id)) return true;
  }
  for (const std::uint32_t id : three_ids_) {
    if (same_bytes(p, room, id)) return true;
  }
  return false;
}

std::size_t MaskMatcher::find_scalar(std::string_view text, std::size_t from) const {
  const char* s = text.data();
  const std::size_t n = text.size();
  for (std::size_t i = from; i < n; ++i) {
    if (match_here(s + i, n - i)) return i;
  }
  return std::string_view::npos;
}

#if defined(__x86_64__)
namespace {

// The groups that may have a mask beginning at each of sixteen places: the group
// bits that the low and the high half of each of the three bytes allow, all
// ANDed. A bit per place.
__attribute__((target("ssse3"))) unsigned candidates_16(const char* p, const std::uint8_t (&low)[3][16],
                                                        const std::uint8_t (&high)[3][16]) {
  const __m128i halves = _mm_set1_epi8(0x0F);
  __m128i groups = _mm_set1_epi8(-1);
  for (std::size_t j = 0; j < kFilterBytes; ++j) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
    const __m128i lo_table = _mm_load_si128(reinterpret_cast<const __m128i*>(low[j]));
    const __m128i hi_table = _mm_load_si128(reinterpret_cast<const __m128i*>(high[j]));
    const __m128i lo = _mm_shuffle_epi8(lo_table, _mm_and_si128(v, halves));
    const __m128i hi = _mm_shuffle_epi8(hi_table, _mm_and_si128(_mm_srli_epi16(v, 4), halves));
    groups = _mm_and_si128(groups, _mm_and_si128(lo, hi));
  }
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(groups, _mm_setzero_si128()))) ^ 0xFFFFu;
}

// The same for thirty-two places.
__attribute__((target("avx2"))) std::uint32_t candidates_32(const char* p, const std::uint8_t (&low)[3][16],
                                                            const std::uint8_t (&high)[3][16]) {
  const __m256i halves = _mm256_set1_epi8(0x0F);
  __m256i groups = _mm256_set1_epi8(-1);
  for (std::size_t j = 0; j < kFilterBytes; ++j) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + j));
    const __m256i lo_table =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(low[j])));
    const __m256i hi_table =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(high[j])));
    const __m256i lo = _mm256_shuffle_epi8(lo_table, _mm256_and_si256(v, halves));
    const __m256i hi = _mm256_shuffle_epi8(hi_table, _mm256_and_si256(_mm256_srli_epi16(v, 4), halves));
    groups = _mm256_and_si256(groups, _mm256_and_si256(lo, hi));
  }
  return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(groups, _mm256_setzero_si256())));
}

}  // namespace
#endif

std::size_t MaskMatcher::find(std::string_view text, std::size_t from) const {
  if (masks_.empty() || from >= text.size()) return std::string_view::npos;
#if defined(__x86_64__)
  if (filter_ != 0) {
    const char* s = text.data();
    const std::size_t n = text.size();
    std::size_t i = from;
    if (filter_ == 32) {
      for (; i + 32 + kFilterBytes - 1 <= n; i += 32) {
        for (std::uint32_t bits = candidates_32(s + i, low_half_, high_half_); bits != 0; bits &= bits - 1) {
          const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(bits));
          if (match_here(s + at, n - at)) return at;
        }
      }
    }
    for (; i + 16 + kFilterBytes - 1 <= n; i += 16) {
      for (unsigned bits = candidates_16(s + i, low_half_, high_half_); bits != 0; bits &= bits - 1) {
        const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(bits));
        if (match_here(s + at, n - at)) return at;
      }
    }
    return find_scalar(text, i);  // the last places, too few for the filter
  }
#endif
  return find_scalar(text, from);
}

std::size_t load_masks(RunState& run, MaskMatcher& masks) {
  const auto path = platform::path_search("LOGWEED.MSK", platform::SearchFor::ReadableFile);
  if (!path) return 0;
  run.masking = MaskingMode::On;
  // A mask file that cannot be read masks nothing; the kept lines stay.
  const auto text = platform::read_whole_file(*path);
  masks = MaskMatcher(text ? parse_masks(*text) : std::vector<std::string>{});
  return masks.count();
}
