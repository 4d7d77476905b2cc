#include "text/mask_layout.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>

namespace logweed::text {

namespace {

// A sample smaller than this is too small to be representative.
constexpr std::size_t kLeastSample = 4096;
// For a long mask, try at most this many candidate fingerprints, those
// whose first three bytes are rarest in the sample.
constexpr std::size_t kStretchesTried = 16;
// Cost of a full fingerprint hit, relative to a position that merely
// passes the prefilter.
constexpr std::uint64_t kWholeStretchCost = 3;

std::uint32_t three_bytes(const char* p) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 16;
}

std::uint32_t four_bytes(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

struct Groups {
  int one = -1;    // bucket of the one-byte masks
  int two = -1;    // bucket of the two-byte masks
  int longer = 1;  // buckets 0 .. longer-1 hold the longer masks
};

Groups groups_for(const std::vector<std::string>& masks) {
  bool has_one = false, has_two = false;
  for (const std::string& m : masks) {
    has_one = has_one || m.size() == 1;
    has_two = has_two || m.size() == 2;
  }
  Groups g;
  if (has_one) g.one = kMaskFilterGroups - 1;
  if (has_two) g.two = has_one ? kMaskFilterGroups - 2 : kMaskFilterGroups - 1;
  g.longer = std::max(1, kMaskFilterGroups - (has_one ? 1 : 0) - (has_two ? 1 : 0));
  return g;
}

// Layout without a sample: fingerprints at offset 0, bucketed by first
// byte, with neighbouring byte values together (they tend to share a high
// nibble, which the prefilter checks separately from the low one).
void lay_out_by_beginnings(const std::vector<std::string>& masks, const Groups& g, MaskLayout& layout) {
  std::vector<unsigned char> firsts;
  for (const std::string& m : masks) {
    if (m.size() >= kMaskFilterBytes) firsts.push_back(static_cast<unsigned char>(m[0]));
  }
  std::sort(firsts.begin(), firsts.end());
  firsts.erase(std::unique(firsts.begin(), firsts.end()), firsts.end());
  int group_of_first[256] = {};
  for (std::size_t k = 0; k < firsts.size(); ++k) {
    group_of_first[firsts[k]] = static_cast<int>(k * static_cast<std::size_t>(g.longer) / firsts.size());
  }
  for (std::size_t id = 0; id < masks.size(); ++id) {
    if (masks[id].size() >= kMaskFilterBytes)
      layout.groups[id] = group_of_first[static_cast<unsigned char>(masks[id][0])];
  }
}

// The sample's positions as the prefilter sees them: each distinct
// trigram, its frequency, and for each byte position, nibble half and
// nibble value a bitset of the trigrams with that nibble there; plus how
// often each candidate fingerprint of the masks occurs in the sample.
class SamplePlaces {
 public:
  SamplePlaces(std::string_view sample, const std::vector<std::string>& masks) {
    threes_.reserve(sample.size() / 8);
    for (std::size_t i = 0; i + 3 <= sample.size(); ++i) ++threes_[three_bytes(sample.data() + i)].count;
    // Trigrams are numbered in hash-table order; the resulting layout does
    // not depend on that order.
    for (auto& [key, run] : threes_) {
      run.number = static_cast<std::uint32_t>(runs_.size());
      runs_.push_back(key);
      weight_.push_back(run.count);
    }
    words_ = (runs_.size() + 63) / 64;
    nibble_sets_.assign(kMaskFilterBytes * 2 * 16 * words_, 0);
    for (std::size_t r = 0; r < runs_.size(); ++r) {
      for (std::size_t j = 0; j < kMaskFilterBytes; ++j) {
        const unsigned byte = runs_[r] >> (8 * j) & 0xFF;
        set(j, 0, byte & 15)[r / 64] |= std::uint64_t{1} << (r % 64);
        set(j, 1, byte >> 4)[r / 64] |= std::uint64_t{1} << (r % 64);
      }
    }
    // Most positions do not even match a fingerprint's first two bytes.
    std::vector<std::uint64_t> firsts(65536 / 64, 0);
    for (const std::string& m : masks) {
      for (std::size_t o = 0; o + 4 <= m.size(); ++o) {
        fours_.try_emplace(four_bytes(m.data() + o), 0);
        const std::uint32_t pair = four_bytes(m.data() + o) & 0xFFFF;
        firsts[pair / 64] |= std::uint64_t{1} << (pair % 64);
      }
    }
    for (std::size_t i = 0; i + 4 <= sample.size(); ++i) {
      const std::uint32_t key = four_bytes(sample.data() + i);
      if ((firsts[(key & 0xFFFF) / 64] >> (key % 64) & 1) == 0) continue;
      if (const auto four = fours_.find(key); four != fours_.end()) ++four->second;
    }
  }

  std::size_t words() const { return words_; }
  std::uint32_t weight(std::size_t run) const { return weight_[run]; }
  // The trigrams with nibble value v in half h (0 low, 1 high) of byte j.
  const std::uint64_t* set(std::size_t j, int h, unsigned v) const {
    return nibble_sets_.data() + ((j * 2 + static_cast<std::size_t>(h)) * 16 + v) * words_;
  }
  std::uint64_t count_of_three(const char* p) const {
    const auto three = threes_.find(three_bytes(p));
    return three == threes_.end() ? 0 : three->second.count;
  }
  // The number of the trigram at p, or kNoRun when the sample lacks it.
  static constexpr std::uint32_t kNoRun = ~std::uint32_t{0};
  std::uint32_t run_of(const char* p) const {
    const auto three = threes_.find(three_bytes(p));
    return three == threes_.end() ? kNoRun : three->second.number;
  }
  // How often the fingerprint at p occurs in the sample.
  std::uint64_t count_of_four(const char* p) const {
    const auto four = fours_.find(four_bytes(p));
    return four == fours_.end() ? 0 : four->second;
  }

 private:
  std::uint64_t* set(std::size_t j, int h, unsigned v) {
    return nibble_sets_.data() + ((j * 2 + static_cast<std::size_t>(h)) * 16 + v) * words_;
  }
  struct Run {
    std::uint32_t count = 0;
    std::uint32_t number = 0;  // its bit index in the bitsets
  };
  std::unordered_map<std::uint32_t, Run> threes_;           // keyed by the trigram's bytes
  std::unordered_map<std::uint32_t, std::uint32_t> fours_;  // candidate fingerprint -> sample count
  std::vector<std::uint32_t> runs_;
  std::vector<std::uint32_t> weight_;
  std::size_t words_ = 0;
  std::vector<std::uint64_t> nibble_sets_;
};

// A bucket as the sample sees it: for each byte position and nibble half,
// the trigrams whose nibble there the bucket allows.
struct GroupPlaces {
  std::vector<std::uint64_t> allowed;  // [position][half] word sets
  std::size_t masks = 0;

  std::uint64_t* at(std::size_t j, int h, std::size_t words) {
    return allowed.data() + (j * 2 + static_cast<std::size_t>(h)) * words;
  }
  [[nodiscard]] const std::uint64_t* at(std::size_t j, int h, std::size_t words) const {
    return allowed.data() + (j * 2 + static_cast<std::size_t>(h)) * words;
  }
};

// Adds the bytes at p (past the mask's end, any byte) to the bucket.
void allow(GroupPlaces& group, const SamplePlaces& places, const char* p, std::size_t bytes) {
  const std::size_t words = places.words();
  for (std::size_t j = 0; j < kMaskFilterBytes; ++j) {
    for (int h = 0; h < 2; ++h) {
      std::uint64_t* a = group.at(j, h, words);
      if (j >= bytes) {
        std::fill(a, a + words, ~std::uint64_t{0});
        continue;
      }
      const auto byte = static_cast<unsigned char>(p[j]);
      const std::uint64_t* s = places.set(j, h, h == 0 ? byte & 15u : byte >> 4u);
      for (std::size_t w = 0; w < words; ++w) a[w] |= s[w];
    }
  }
  ++group.masks;
}

// Marks the trigrams the bucket lets through as covered.
void cover(std::vector<std::uint64_t>& covered, const GroupPlaces& group, std::size_t words) {
  for (std::size_t w = 0; w < words; ++w) {
    std::uint64_t pass = ~std::uint64_t{0};
    for (std::size_t j = 0; j < kMaskFilterBytes; ++j) pass &= group.at(j, 0, words)[w] & group.at(j, 1, words)[w];
    covered[w] |= pass;
  }
}

// How many more sample positions the bucket would pass, beyond those
// already covered, if it also allowed the fingerprint at p; counting stops
// once it exceeds enough.
std::uint64_t places_added(const GroupPlaces& group, const SamplePlaces& places,
                           const std::vector<std::uint64_t>& covered, const char* p, std::uint64_t enough) {
  const std::size_t words = places.words();
  const std::uint64_t* with[kMaskFilterBytes][2];
  const std::uint64_t* had[kMaskFilterBytes][2];
  for (std::size_t j = 0; j < kMaskFilterBytes; ++j) {
    const auto byte = static_cast<unsigned char>(p[j]);
    with[j][0] = places.set(j, 0, byte & 15u);
    with[j][1] = places.set(j, 1, byte >> 4u);
    had[j][0] = group.at(j, 0, words);
    had[j][1] = group.at(j, 1, words);
  }
  std::uint64_t added = 0;
  for (std::size_t w = 0; w < words; ++w) {
    std::uint64_t pass = ~covered[w];
    for (std::size_t j = 0; j < kMaskFilterBytes; ++j) {
      pass &= (had[j][0][w] | with[j][0][w]) & (had[j][1][w] | with[j][1][w]);
    }
    for (; pass != 0; pass &= pass - 1)
      added += places.weight(w * 64 + static_cast<std::size_t>(std::countr_zero(pass)));
    if (added > enough) break;
  }
  return added;
}

void lay_out_by_sample(const std::vector<std::string>& masks, const Groups& g, std::string_view sample,
                       MaskLayout& layout) {
  const SamplePlaces places(sample, masks);
  const std::size_t words = places.words();
  std::vector<GroupPlaces> groups(kMaskFilterGroups);
  for (GroupPlaces& group : groups) group.allowed.assign(kMaskFilterBytes * 2 * words, 0);
  std::vector<std::uint64_t> covered(words, 0);
  // The short masks' buckets are fixed; what they pass counts as already
  // covered when placing the others.
  for (std::size_t id = 0; id < masks.size(); ++id) {
    if (masks[id].size() <= 2)
      allow(groups[static_cast<std::size_t>(layout.groups[id])], places, masks[id].data(), masks[id].size());
  }
  for (const int short_group : {g.one, g.two}) {
    if (short_group >= 0) cover(covered, groups[static_cast<std::size_t>(short_group)], words);
  }
  std::vector<std::pair<std::uint64_t, std::uint32_t>> stretches;  // (trigram count, offset)
  for (std::size_t id = 0; id < masks.size(); ++id) {
    const std::string& m = masks[id];
    if (m.size() < kMaskFilterBytes) continue;
    stretches.clear();
    const std::size_t last = m.size() >= 4 ? m.size() - 4 : 0;
    for (std::uint32_t o = 0; o <= last; ++o) stretches.emplace_back(places.count_of_three(m.data() + o), o);
    if (stretches.size() > kStretchesTried) {
      std::partial_sort(stretches.begin(), stretches.begin() + kStretchesTried, stretches.end());
      stretches.resize(kStretchesTried);
    }
    std::uint64_t best_cost = std::numeric_limits<std::uint64_t>::max();
    std::uint32_t best_offset = 0;
    int best_group = 0;
    for (const auto& [threes, offset] : stretches) {
      const char* p = m.data() + offset;
      const std::uint64_t whole = m.size() >= 4 ? kWholeStretchCost * places.count_of_four(p) : 0;
      // The fingerprint's own trigram passes too, unless already covered.
      const std::uint32_t run = places.run_of(p);
      const bool own_covered = run != SamplePlaces::kNoRun && (covered[run / 64] >> (run % 64) & 1) != 0;
      if (whole + (own_covered ? 0 : threes) > best_cost) continue;
      for (int k = 0; k < g.longer; ++k) {
        const GroupPlaces& group = groups[static_cast<std::size_t>(k)];
        const std::uint64_t cost = whole + places_added(group, places, covered, p, best_cost - whole);
        // Ties go to the emptiest bucket (fewest false positives on text
        // the sample did not show), then to the smallest offset.
        const auto& chosen = groups[static_cast<std::size_t>(best_group)];
        if (cost < best_cost || (cost == best_cost && (group.masks < chosen.masks ||
                                                       (group.masks == chosen.masks && offset < best_offset)))) {
          best_cost = cost;
          best_offset = offset;
          best_group = k;
        }
      }
    }
    layout.offsets[id] = best_offset;
    layout.groups[id] = best_group;
    GroupPlaces& group = groups[static_cast<std::size_t>(best_group)];
    allow(group, places, m.data() + best_offset, kMaskFilterBytes);
    cover(covered, group, words);
  }
}

}  // namespace

MaskLayout lay_out_masks(const std::vector<std::string>& masks, std::string_view sample) {
  MaskLayout layout;
  layout.offsets.assign(masks.size(), 0);
  layout.groups.assign(masks.size(), 0);
  const Groups g = groups_for(masks);
  for (std::size_t id = 0; id < masks.size(); ++id) {
    if (masks[id].size() == 1) layout.groups[id] = g.one;
    if (masks[id].size() == 2) layout.groups[id] = g.two;
  }
  if (sample.size() < kLeastSample) {
    lay_out_by_beginnings(masks, g, layout);
  } else {
    lay_out_by_sample(masks, g, sample, layout);
  }
  return layout;
}

}  // namespace logweed::text
