#include "text/mask_layout.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>
#include <vector>

#include "text/mask_sample.h"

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

// Lets the bucket pass the trigrams with one of the nibble values (bits of
// values) in half h of byte j.
void allow_nibbles(GroupPlaces& group, const SamplePlaces& places, std::size_t j, int h, std::uint32_t values) {
  const std::size_t words = places.words();
  std::uint64_t* a = group.at(j, h, words);
  for (; values != 0; values &= values - 1) {
    const std::uint64_t* s = places.set(j, h, static_cast<unsigned>(std::countr_zero(values)));
    for (std::size_t w = 0; w < words; ++w) a[w] |= s[w];
  }
}

// Adds the bytes at p (past the mask's end, any byte) to the bucket.
void allow(GroupPlaces& group, const SamplePlaces& places, const char* p, std::size_t bytes) {
  for (std::size_t j = 0; j < kMaskFilterBytes; ++j) {
    const auto byte = static_cast<unsigned char>(j < bytes ? p[j] : 0);
    allow_nibbles(group, places, j, 0, j < bytes ? 1u << (byte & 15u) : 0xFFFFu);
    allow_nibbles(group, places, j, 1, j < bytes ? 1u << (byte >> 4u) : 0xFFFFu);
  }
  ++group.masks;
}

// Marks the trigrams the bucket lets through as covered; returns whether
// every trigram of the sample (runs of them) is.
bool cover(std::vector<std::uint64_t>& covered, const GroupPlaces& group, std::size_t runs) {
  const std::size_t words = covered.size();
  bool all = true;
  for (std::size_t w = 0; w < words; ++w) {
    std::uint64_t pass = ~std::uint64_t{0};
    for (std::size_t j = 0; j < kMaskFilterBytes; ++j) pass &= group.at(j, 0, words)[w] & group.at(j, 1, words)[w];
    covered[w] |= pass;
    const std::size_t bits = std::min<std::size_t>(64, runs - w * 64);
    const std::uint64_t real = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    all = all && (covered[w] & real) == real;
  }
  return all;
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

}  // namespace

struct MaskLayout::BySample {
  SamplePlaces places;
  std::vector<GroupPlaces> groups;
  std::vector<std::uint64_t> covered;
  // Once the buckets let every trigram of the sample through, a mask adds
  // no false positive wherever it goes: only its fingerprint's own count
  // tells the places apart.
  bool all_covered = false;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> stretches;  // (trigram count, offset)

  BySample(std::string_view sample, const MaskList& masks)
      : places(sample, kMaskFilterBytes, masks.stretch_pairs()), groups(kMaskFilterGroups) {
    for (GroupPlaces& group : groups) group.allowed.assign(kMaskFilterBytes * 2 * places.words(), 0);
    covered.assign(places.words(), 0);
  }
};

MaskLayout::MaskLayout(const MaskList& masks, std::string_view sample) {
  const bool has_one = masks.any_single(), has_two = masks.any_two();
  if (has_one) one_ = kMaskFilterGroups - 1;
  if (has_two) two_ = has_one ? kMaskFilterGroups - 2 : kMaskFilterGroups - 1;
  longer_ = std::max(1, kMaskFilterGroups - (has_one ? 1 : 0) - (has_two ? 1 : 0));
  if (sample.size() < kLeastSample) {
    // Bucketed by first byte, with neighbouring byte values together (they
    // tend to share a high nibble, which the prefilter checks separately
    // from the low one).
    std::vector<unsigned char> firsts;
    for (unsigned c = 0; c < 256; ++c) {
      if (masks.begins_long(static_cast<unsigned char>(c))) firsts.push_back(static_cast<unsigned char>(c));
    }
    for (std::size_t k = 0; k < firsts.size(); ++k) {
      group_of_first_[firsts[k]] = static_cast<int>(k * static_cast<std::size_t>(longer_) / firsts.size());
    }
    return;
  }
  by_sample_ = std::make_unique<BySample>(sample, masks);
  // The short masks' buckets are fixed; what they pass counts as already
  // covered when placing the others. Each nibble value is allowed once,
  // however many masks have it.
  BySample& s = *by_sample_;
  if (has_one) {
    std::uint32_t low = 0, high = 0;
    for (unsigned c = 0; c < 256; ++c) {
      if (!masks.single(static_cast<unsigned char>(c))) continue;
      low |= 1u << (c & 15);
      high |= 1u << (c >> 4);
    }
    GroupPlaces& g = s.groups[static_cast<std::size_t>(one_)];
    allow_nibbles(g, s.places, 0, 0, low);
    allow_nibbles(g, s.places, 0, 1, high);
    for (std::size_t j = 1; j < kMaskFilterBytes; ++j) {
      for (int h = 0; h < 2; ++h) allow_nibbles(g, s.places, j, h, 0xFFFFu);
    }
  }
  if (has_two) {
    std::uint32_t nibbles[2][2] = {};
    masks.for_each_two([&nibbles](std::uint32_t p) {
      for (std::size_t j = 0; j < 2; ++j) {
        const std::uint32_t byte = j == 0 ? p >> 8 : p & 0xFF;
        nibbles[j][0] |= 1u << (byte & 15);
        nibbles[j][1] |= 1u << (byte >> 4);
      }
    });
    GroupPlaces& g = s.groups[static_cast<std::size_t>(two_)];
    for (std::size_t j = 0; j < kMaskFilterBytes; ++j) {
      for (int h = 0; h < 2; ++h) allow_nibbles(g, s.places, j, h, j < 2 ? nibbles[j][h] : 0xFFFFu);
    }
  }
  for (const int short_group : {one_, two_}) {
    if (short_group >= 0)
      s.all_covered = cover(s.covered, s.groups[static_cast<std::size_t>(short_group)], s.places.runs());
  }
}

MaskLayout::~MaskLayout() = default;

MaskPlace MaskLayout::place(std::string_view m) {
  if (!by_sample_) return MaskPlace{0, group_of_first_[static_cast<unsigned char>(m[0])]};
  BySample& s = *by_sample_;
  const SamplePlaces& places = s.places;
  s.stretches.clear();
  const std::size_t last = m.size() >= 4 ? std::min(m.size() - 4, kMaskFurthestStretch) : 0;
  for (std::uint32_t o = 0; o <= last; ++o) s.stretches.emplace_back(places.count_of_three(m.data() + o), o);
  if (s.stretches.size() > kStretchesTried) {
    std::partial_sort(s.stretches.begin(), s.stretches.begin() + kStretchesTried, s.stretches.end());
    s.stretches.resize(kStretchesTried);
  }
  std::uint64_t best_cost = std::numeric_limits<std::uint64_t>::max();
  MaskPlace best;
  for (const auto& [threes, offset] : s.stretches) {
    const char* p = m.data() + offset;
    const std::uint64_t whole = m.size() >= 4 ? kWholeStretchCost * places.count_of_four(p) : 0;
    // The fingerprint's own trigram passes too, unless already covered.
    const std::uint32_t run = places.run_of(p);
    const bool own_covered = run != SamplePlaces::kNoRun && (s.covered[run / 64] >> (run % 64) & 1) != 0;
    if (whole + (own_covered ? 0 : threes) > best_cost) continue;
    for (int k = 0; k < longer_; ++k) {
      const GroupPlaces& group = s.groups[static_cast<std::size_t>(k)];
      const std::uint64_t cost =
          whole + (s.all_covered ? 0 : places_added(group, places, s.covered, p, best_cost - whole));
      // Ties go to the emptiest bucket (fewest false positives on text
      // the sample did not show), then to the smallest offset.
      const auto& chosen = s.groups[static_cast<std::size_t>(best.group)];
      if (cost < best_cost || (cost == best_cost &&
                               (group.masks < chosen.masks || (group.masks == chosen.masks && offset < best.offset)))) {
        best_cost = cost;
        best = MaskPlace{offset, k};
      }
    }
  }
  GroupPlaces& group = s.groups[static_cast<std::size_t>(best.group)];
  if (s.all_covered) {
    ++group.masks;
  } else {
    allow(group, places, m.data() + best.offset, kMaskFilterBytes);
    s.all_covered = cover(s.covered, group, places.runs());
  }
  return best;
}

}  // namespace logweed::text
