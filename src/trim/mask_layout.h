// How the mask matcher looks for each mask: by which four bytes of it, and
// in which group of its vector filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The filter looks at the first three bytes of each mask's stretch, and
// tells apart eight groups of masks.
constexpr int kMaskFilterGroups = 8;
constexpr std::size_t kMaskFilterBytes = 3;

struct MaskLayout {
  // By mask: where the four bytes it is looked for by begin in it (0 for
  // the masks shorter than four bytes, looked for by their beginning).
  std::vector<std::uint32_t> offsets;
  // By mask: its filter group. The one-byte masks have a group of their
  // own and so do the two-byte ones, since they let any byte through where
  // they have none.
  std::vector<int> groups;
};

// Lays the masks out for text like sample (a piece of the log). Mask by
// mask, the stretch and the group are chosen that let the fewest places of
// the sample through the filter beyond those already let through, a place
// where all four bytes of the stretch lie counting as three (it costs a
// look into the table and a compare). Without a sample to go by, the
// masks are looked for by their beginnings, grouped by their first bytes.
MaskLayout lay_out_masks(const std::vector<std::string>& masks, std::string_view sample);
