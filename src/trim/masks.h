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
// whatever the number of masks. At a place, the masks of four bytes or more
// are looked up by their first four in a small hash table, so that only
// masks that agree that far are compared whole (sixteen bytes in one step),
// behind a bit table of the masks' first two bytes that turns most places
// down. Where
// the processor can, a vector filter over sixteen or thirty-two places at a
// time (the masks' first three bytes, sorted into eight groups, each byte
// looked up by its two halves) passes over most places before the tables
// are asked.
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
  // A mask's first sixteen bytes, compared with a place in one step.
  struct Head {
    alignas(16) char bytes[16] = {};
    std::uint32_t used = 0;  // a bit for each byte of the mask among the sixteen
    std::uint32_t size = 0;
  };
  // A slot of a small open-addressing table: the masks whose key bytes are key.
  struct Slot {
    std::uint32_t key = 0;
    std::uint32_t first = 0;  // where their entries begin
    std::uint32_t count = 0;  // 0: an empty slot
  };
  bool match_here(const char* p, std::size_t room) const;
  bool same_bytes(const char* p, std::size_t room, std::uint32_t id) const;
  std::size_t find_scalar(std::string_view text, std::size_t from) const;
  void build_prefixes();
  void build_filter();

  std::vector<std::string> masks_;
  std::vector<Head> heads_;                  // by mask id
  bool single_[256] = {};                    // one-character masks
  bool any_single_ = false;
  std::vector<std::uint32_t> two_ids_;       // two-character masks
  bool within_lines_ = true;

  // Place by place: the first two bytes of the masks of two or more, the
  // masks of four or more by their first four, and the shorter ones.
  std::vector<std::uint64_t> pair_seen_;
  std::vector<std::uint32_t> three_ids_;
  std::vector<Slot> prefixes_;
  std::vector<std::uint32_t> by_prefix_;
  std::uint32_t prefix_mask_ = 0;

  // The vector filter: for each of the first three byte positions, the
  // groups that allow a low half and a high half of a byte there.
  alignas(16) std::uint8_t low_half_[3][16] = {};
  alignas(16) std::uint8_t high_half_[3][16] = {};
  int filter_ = 0;  // 0 none, 16 or 32 places at a time
};

// Looks for LOGWEED.MSK (current directory, then PATH); when found, masking
// is on, even if the file holds no mask. Returns the number of masks.
std::size_t load_masks(RunState& run, MaskMatcher& masks);
