// The mask matcher's layout: for each mask, which four-byte fingerprint
// indexes it and which Teddy bucket it falls in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "text/mask_list.h"

namespace logweed::text {

// The prefilter checks the first three bytes of each fingerprint and has
// eight buckets (one bit each in a byte).
constexpr int kMaskFilterGroups = 8;
constexpr std::size_t kMaskFilterBytes = 3;
// A fingerprint begins within a mask's first 256 bytes: a mask's start is
// never further from its fingerprint, and the offset fits in a byte.
constexpr std::size_t kMaskFurthestStretch = kMaskStretchReach - 4;

struct MaskPlace {
  std::uint32_t offset = 0;  // of the fingerprint in the mask
  int group = 0;             // the bucket
};

// Chooses the layout for text like sample (a piece of the log), mask by
// mask. A greedy pass picks for each mask the fingerprint and bucket that
// add the fewest new prefilter false positives on the sample; a position
// where all four fingerprint bytes match counts three times (it costs a
// lookup and a compare). Without a usable sample, masks are indexed by
// their first bytes and bucketed by first byte. One-byte masks get a
// bucket of their own, and so do two-byte masks, because they accept any
// byte in the positions they lack. Its memory depends on the sample
// alone, not on the masks.
class MaskLayout {
 public:
  MaskLayout(const MaskList& masks, std::string_view sample);
  ~MaskLayout();
  MaskLayout(const MaskLayout&) = delete;
  MaskLayout& operator=(const MaskLayout&) = delete;

  [[nodiscard]] int group_of_one() const { return one_; }
  [[nodiscard]] int group_of_two() const { return two_; }
  // The place of a mask of three bytes or more; masks are placed in turn,
  // each by what the earlier ones let through.
  MaskPlace place(std::string_view mask);

 private:
  struct BySample;
  int one_ = -1;
  int two_ = -1;
  int longer_ = 1;  // buckets 0 .. longer_-1 hold the longer masks
  int group_of_first_[256] = {};
  std::unique_ptr<BySample> by_sample_;
};

}  // namespace logweed::text
