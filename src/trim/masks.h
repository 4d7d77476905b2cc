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
// the places worth comparing. Where the processor can, a vector filter over
// sixteen places at a time (the masks' first three bytes, sorted into eight
// groups, looked up by their two halves) passes over most places before the
// table is asked.
class MaskMatcher {
 public:
  MaskMatcher() = default;
  explicit MaskMatcher(std::vector<std::string> masks);

  bool matches(std::string_view line) const { return find(line, 0) != std::string_view::npos; }
  // Where the first mask occurrence at or behind from begins (a mask that
  // lies whole in text); npos when there is none.
  std::size_t find(std::string_view text, std::size_t from) const;
  std::size_t count() const { return masks_.size(); }
  bool empty() const { return masks_.empty(); }
  // No mask holds an LF, a CR or a 0x1A, so that a mask found in a run of
  // clean CR LF lines lies within one line's text.
  bool within_lines() const { return within_lines_; }

 private:
  bool match_here(const char* p, std::size_t room) const;
  std::size_t find_scalar(std::string_view text, std::size_t from) const;
  void build_filter();

  std::vector<std::string> masks_;
  std::vector<std::uint64_t> pair_seen_;     // bit per first-two-bytes pair
  std::vector<std::uint32_t> pair_start_;    // masks with that pair: ids in pair_ids_
  std::vector<std::uint32_t> pair_ids_;
  bool single_[256] = {};                    // one-character masks
  bool any_single_ = false;
  bool within_lines_ = true;

  // The vector filter: for each of the first three byte positions, the
  // groups that allow a low half and a high half of a byte there.
  alignas(16) std::uint8_t low_half_[3][16] = {};
  alignas(16) std::uint8_t high_half_[3][16] = {};
  bool filter_ = false;
};

// Looks for LOGWEED.MSK (current directory, then PATH); when found, masking
// is on, even if the file holds no mask. Returns the number of masks.
std::size_t load_masks(RunState& run, MaskMatcher& masks);
