// Masks: kept lines that contain any of the strings of LOGWEED.MSK are
// dropped from the new log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct RunState;

// The masks of a mask file's text: every line that begins with a printable
// character (a blank included) is one mask, exactly as written.
std::vector<std::string> parse_masks(std::string_view text);

// Finds whether a line holds any of the masks, in one pass over the line
// whatever the number of masks: a table of the masks' first two bytes picks
// the places worth comparing.
class MaskMatcher {
 public:
  MaskMatcher() = default;
  explicit MaskMatcher(std::vector<std::string> masks);

  bool matches(std::string_view line) const;
  std::size_t count() const { return masks_.size(); }
  bool empty() const { return masks_.empty(); }

 private:
  std::vector<std::string> masks_;
  std::vector<std::uint64_t> pair_seen_;     // bit per first-two-bytes pair
  std::vector<std::uint32_t> pair_start_;    // masks with that pair: ids in pair_ids_
  std::vector<std::uint32_t> pair_ids_;
  bool single_[256] = {};                    // one-character masks
  bool any_single_ = false;
};

// Looks for LOGWEED.MSK (current directory, then PATH); when found, masking
// is on, even if the file holds no mask. Returns the number of masks.
std::size_t load_masks(RunState& run, MaskMatcher& masks);
