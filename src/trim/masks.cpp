#include "trim/masks.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <tmmintrin.h>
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

constexpr int kGroups = 8;
constexpr std::size_t kFilterBytes = 3;

}  // namespace

MaskMatcher::MaskMatcher(std::vector<std::string> masks) : masks_(std::move(masks)) {
  pair_seen_.assign(65536 / 64, 0);
  std::vector<std::uint32_t> counts(65537, 0);
  for (const std::string& m : masks_) {
    if (m.size() == 1) {
      single_[static_cast<unsigned char>(m[0])] = true;
      any_single_ = true;
    } else if (m.size() >= 2) {
      ++counts[pair_of(m.data()) + 1];
    }
    if (m.find_first_of("\r\n\x1a") != std::string::npos) within_lines_ = false;
  }
  for (std::size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
  pair_start_ = counts;
  pair_ids_.assign(counts.back(), 0);
  std::vector<std::uint32_t> fill(counts.begin(), counts.end() - 1);
  for (std::uint32_t id = 0; id < masks_.size(); ++id) {
    const std::string& m = masks_[id];
    if (m.size() < 2) continue;
    const std::uint32_t pair = pair_of(m.data());
    pair_seen_[pair / 64] |= std::uint64_t{1} << (pair % 64);
    pair_ids_[fill[pair]++] = id;
  }
  build_filter();
}

// Sorts the masks into the filter's eight groups. A group that holds few
// distinct first bytes lets few places through, so the masks of three bytes
// or more are grouped by their first byte, neighbouring bytes together
// (they tend to share their high half); the shorter masks get groups of
// their own, since they allow any byte where they have none.
void MaskMatcher::build_filter() {
  filter_ = false;
#if defined(__x86_64__)
  if (masks_.empty() || !__builtin_cpu_supports("ssse3")) return;
  bool has_one = false;
  bool has_two = false;
  std::vector<unsigned char> firsts;
  for (const std::string& m : masks_) {
    if (m.size() == 1) has_one = true;
    if (m.size() == 2) has_two = true;
    if (m.size() >= kFilterBytes) firsts.push_back(static_cast<unsigned char>(m[0]));
  }
  std::sort(firsts.begin(), firsts.end());
  firsts.erase(std::unique(firsts.begin(), firsts.end()), firsts.end());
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
  filter_ = true;
#endif
}

// Whether a mask begins at p, with room bytes of text from p on.
bool MaskMatcher::match_here(const char* p, std::size_t room) const {
  if (any_single_ && single_[static_cast<unsigned char>(p[0])]) return true;
  if (room < 2 || pair_ids_.empty()) return false;
  const std::uint32_t pair = pair_of(p);
  if ((pair_seen_[pair / 64] >> (pair % 64) & 1) == 0) return false;
  for (std::uint32_t k = pair_start_[pair]; k < pair_start_[pair + 1]; ++k) {
    const std::string& m = masks_[pair_ids_[k]];
    if (m.size() <= room && std::memcmp(p, m.data(), m.size()) == 0) return true;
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

// The groups that may have a mask beginning at each of sixteen places: the
// group bits that the low and the high half of each of the three bytes
// allow, all ANDed.
__attribute__((target("ssse3"))) unsigned candidates_at(const char* p, const __m128i (&low)[3],
                                                         const __m128i (&high)[3]) {
  const __m128i halves = _mm_set1_epi8(0x0F);
  __m128i groups = _mm_set1_epi8(-1);
  for (std::size_t j = 0; j < kFilterBytes; ++j) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
    const __m128i lo = _mm_shuffle_epi8(low[j], _mm_and_si128(v, halves));
    const __m128i hi = _mm_shuffle_epi8(high[j], _mm_and_si128(_mm_srli_epi16(v, 4), halves));
    groups = _mm_and_si128(groups, _mm_and_si128(lo, hi));
  }
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(groups, _mm_setzero_si128()))) ^ 0xFFFFu;
}

}  // namespace
#endif

std::size_t MaskMatcher::find(std::string_view text, std::size_t from) const {
  if (masks_.empty() || from >= text.size()) return std::string_view::npos;
#if defined(__x86_64__)
  if (filter_) {
    const char* s = text.data();
    const std::size_t n = text.size();
    __m128i low[3];
    __m128i high[3];
    for (std::size_t j = 0; j < kFilterBytes; ++j) {
      low[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(low_half_[j]));
      high[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(high_half_[j]));
    }
    std::size_t i = from;
    for (; i + 16 + kFilterBytes - 1 <= n; i += 16) {
      for (unsigned bits = candidates_at(s + i, low, high); bits != 0; bits &= bits - 1) {
        const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(bits));
        if (match_here(s + at, n - at)) return at;
      }
    }
    return find_scalar(text, i);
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
