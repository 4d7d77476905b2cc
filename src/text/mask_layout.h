// The mask matcher's layout: for each mask, which four-byte fingerprint
// indexes it and which Teddy bucket it falls in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace logweed::text {

// The prefilter checks the first three bytes of each fingerprint and has
// eight buckets (one bit each in a byte).
constexpr int kMaskFilterGroups = 8;
constexpr std::size_t kMaskFilterBytes = 3;

struct MaskLayout {
  // By mask: the fingerprint's offset in it (0 for masks shorter than four
  // bytes, indexed by their first bytes).
  std::vector<std::uint32_t> offsets;
  // By mask: its bucket. One-byte masks get a bucket of their own, and so
  // do two-byte masks, because they accept any byte in the positions they
  // lack.
  std::vector<int> groups;
};

// Chooses the layout for text like sample (a piece of the log). A greedy
// pass picks, mask by mask, the fingerprint and bucket that add the fewest
// new prefilter false positives on the sample; a position where all four
// fingerprint bytes match counts three times (it costs a hash lookup and a
// compare). Without a usable sample, masks are indexed by their first
// bytes and bucketed by first byte.
MaskLayout lay_out_masks(const std::vector<std::string>& masks, std::string_view sample);

}  // namespace logweed::text
