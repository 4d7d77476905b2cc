// Masks: kept lines that contain any of the strings of LOGWEED.MSK are
// dropped from the new log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The masks of a mask file's text: every line that begins with a printable
// character (a blank included) is one mask, exactly as written.
std::vector<std::string> parse_masks(std::string_view text);

// Finds whether a line holds any of the masks, in one pass over the line
// whatever the number of masks. Each mask of four bytes or more is looked
// for by one four-byte stretch of it, chosen on a sample of the text to be
// searched (pieces of the log) so that few places of such text lead to a
// look at the masks: the words a log is full of ("Sent", "Received") need
// not bring every line to a compare. At a place, the stretches are looked
// up in a small hash table, behind a bit table of their first two bytes
// that turns most places down, and only the masks whose stretch is there
// are compared whole (sixteen bytes in one step). Where the processor can,
// a vector filter over sixteen or thirty-two places at a time (the
// stretches' first three bytes in eight groups, each byte looked up by its
// two halves) passes over most places before the tables are asked. Without
// a sample the masks are looked for by their beginnings.
class MaskMatcher {
 public:
  MaskMatcher() = default;
  // widest_filter: the widest vector filter to use, 32, 16 or 0 places at
  // a time; the processor may allow less.
  explicit MaskMatcher(std::vector<std::string> masks, std::string_view sample = {}, int widest_filter = 32);

  bool matches(std::string_view line) const { return find(line, 0) != std::string_view::npos; }
  // Where the first mask occurrence at or behind from begins (a mask that
  // lies whole in text); npos when there is none.
  std::size_t find(std::string_view text, std::size_t from) const;
  std::size_t count() const { return masks_.size(); }
  // The length of the longest mask: how much of a text must be kept to
  // find a mask across the cut between two pieces of it.
  std::size_t longest() const {
    std::size_t n = 0;
    for (const std::string& m : masks_) n = m.size() > n ? m.size() : n;
    return n;
  }
  bool empty() const { return masks_.empty(); }
  // No mask holds an LF, a CR or a 0x1A, so that a mask found in a run of
  // clean CR LF lines lies within one line's text.
  bool within_lines() const { return within_lines_; }
  // Where in the mask id the stretch it is looked for by begins (0 for the
  // masks shorter than four bytes).
  std::size_t stretch_of(std::size_t id) const { return offsets_[id]; }

 private:
  // A mask's first sixteen bytes, compared with a place in one step.
  struct Head {
    alignas(16) char bytes[16] = {};
    std::uint32_t used = 0;  // a bit for each byte of the mask among the sixteen
    std::uint32_t size = 0;
  };
  // A mask looked for by its stretch, which lies offset bytes into it.
  struct Stretch {
    std::uint32_t id = 0;
    std::uint32_t offset = 0;
  };
  // A slot of a small open-addressing table: the masks whose stretch is key.
  struct Slot {
    std::uint32_t key = 0;
    std::uint32_t first = 0;  // where their entries begin
    std::uint32_t count = 0;  // 0: an empty slot
  };
  // The best start found so far, and the places that may still better it.
  struct Finding {
    std::size_t best;
    std::size_t limit;
  };
  std::size_t start_at(const char* text, std::size_t size, std::size_t from, std::size_t place) const;
  void look_at(const char* text, std::size_t size, std::size_t from, std::size_t place, Finding& found) const;
  std::size_t find_plain(const char* text, std::size_t size, std::size_t from, std::size_t place,
                         Finding found) const;
  // The vector filter, one template over its width, and its entry points
  // for sixteen and thirty-two places at a time.
  template <typename Filter>
  std::size_t find_filtered(const char* text, std::size_t size, std::size_t from) const;
  std::size_t find_16(const char* text, std::size_t size, std::size_t from) const;
  std::size_t find_32(const char* text, std::size_t size, std::size_t from) const;
  bool same_bytes(const char* p, std::size_t room, std::uint32_t id) const;
  void build_stretches();
  void build_filter(const std::vector<int>& groups);

  std::vector<std::string> masks_;
  std::vector<Head> heads_;                  // by mask id
  std::vector<std::uint32_t> offsets_;       // by mask id: where its stretch begins
  std::uint32_t longest_offset_ = 0;
  bool single_[256] = {};                    // one-character masks
  bool any_single_ = false;
  std::vector<std::uint32_t> short_ids_;     // two- and three-character masks
  bool within_lines_ = true;

  // Place by place: the first two bytes of the stretches and of the masks
  // of two or three, and the stretches of the longer masks.
  std::vector<std::uint64_t> pair_seen_;
  std::vector<Slot> stretch_slots_;
  std::vector<Stretch> stretches_;
  std::uint32_t slot_mask_ = 0;

  // The vector filter: for each of the first three byte positions, the
  // groups that allow a low half and a high half of a byte there.
  alignas(16) std::uint8_t low_half_[3][16] = {};
  alignas(16) std::uint8_t high_half_[3][16] = {};
  int filter_ = 0;  // 0 none, 16 or 32 places at a time
};
