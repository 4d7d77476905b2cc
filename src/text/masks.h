// Masks: kept lines that contain any string from LOGWEED.MSK are dropped
// from the new log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace logweed::text {

// Parses a mask file: every line starting with a printable ASCII character
// (blank included) is one mask, taken verbatim.
std::vector<std::string> parse_masks(std::string_view text);

// Multi-string matcher for the masks: one pass over the text regardless of
// the number of masks.
//
// Each mask of four bytes or more is indexed by a four-byte fingerprint (a
// substring of the mask, its "stretch"), chosen on a sample of the text to
// be searched (pieces of the log) to be rare there, so that words every log
// is full of ("Sent", "Received") do not send each line to a compare. At a
// position the four bytes are looked up in a small open-addressing hash
// table, guarded by a bitmap of the fingerprints' first two bytes that
// rejects most positions; only the masks with a matching fingerprint are
// compared in full (16 bytes per SSE2 compare). Where the CPU allows, a
// SIMD nibble-table prefilter in the style of Hyperscan's Teddy screens 16
// (SSSE3) or 32 (AVX2) positions at a time: the fingerprints' first three
// bytes in eight buckets, each byte looked up by its low and high nibble
// with a byte shuffle. Without a sample, masks are indexed by their first
// bytes.
class MaskMatcher {
 public:
  MaskMatcher() = default;
  // widest_filter: the widest prefilter to use, 32, 16 or 0 positions per
  // step; the CPU may support less.
  explicit MaskMatcher(std::vector<std::string> masks, std::string_view sample = {}, int widest_filter = 32);

  [[nodiscard]] bool matches(std::string_view line) const { return find(line, 0) != std::string_view::npos; }
  // Start of the first mask occurrence at or after from (lying entirely in
  // text); npos when there is none.
  [[nodiscard]] std::size_t find(std::string_view text, std::size_t from) const;
  [[nodiscard]] std::size_t count() const { return masks_.size(); }
  // The longest mask's length: how much text to carry over between two
  // chunks so a mask spanning the boundary is still found.
  [[nodiscard]] std::size_t longest() const {
    std::size_t n = 0;
    for (const std::string& m : masks_) n = m.size() > n ? m.size() : n;
    return n;
  }
  [[nodiscard]] bool empty() const { return masks_.empty(); }
  // No mask contains LF, CR or 0x1A, so a match in a run of plain lines
  // lies within one line's body.
  [[nodiscard]] bool within_lines() const { return within_lines_; }
  // Offset of mask id's fingerprint within it (0 for masks shorter than
  // four bytes).
  [[nodiscard]] std::size_t stretch_of(std::size_t id) const { return offsets_[id]; }

 private:
  // A mask's first 16 bytes, compared with a position in one SIMD step.
  struct Head {
    alignas(16) char bytes[16] = {};
    std::uint32_t used = 0;  // bit i set when byte i belongs to the mask
    std::uint32_t size = 0;
  };
  // A mask indexed by its fingerprint, which starts offset bytes into it.
  struct Stretch {
    std::uint32_t id = 0;
    std::uint32_t offset = 0;
  };
  // An open-addressing hash table slot: the masks whose fingerprint is key.
  struct Slot {
    std::uint32_t key = 0;
    std::uint32_t first = 0;  // index of their first entry in stretches_
    std::uint32_t count = 0;  // 0: empty slot
  };
  // The earliest match start so far, and the end of the positions that
  // could still yield an earlier one.
  struct Finding {
    std::size_t best;
    std::size_t limit;
  };
  std::size_t start_at(const char* text, std::size_t size, std::size_t from, std::size_t place) const;
  void look_at(const char* text, std::size_t size, std::size_t from, std::size_t place, Finding& found) const;
  std::size_t find_plain(const char* text, std::size_t size, std::size_t from, std::size_t place, Finding found) const;
  // The prefiltered search, one template over the vector width, with entry
  // points for 16 and 32 positions per step.
  template <typename Filter>
  std::size_t find_filtered(const char* text, std::size_t size, std::size_t from) const;
  std::size_t find_16(const char* text, std::size_t size, std::size_t from) const;
  std::size_t find_32(const char* text, std::size_t size, std::size_t from) const;
  bool same_bytes(const char* p, std::size_t room, std::uint32_t id) const;
  void build_stretches();
  void build_filter(const std::vector<int>& groups);

  std::vector<std::string> masks_;
  std::vector<Head> heads_;             // by mask id
  std::vector<std::uint32_t> offsets_;  // by mask id: fingerprint offset
  std::uint32_t longest_offset_ = 0;
  bool single_[256] = {};  // one-character masks
  bool any_single_ = false;
  std::vector<std::uint32_t> short_ids_;  // two- and three-character masks
  bool within_lines_ = true;

  // Per-position lookup: a bitmap of the first two bytes of every
  // fingerprint and of every two- or three-byte mask, and the hash table of
  // the longer masks' fingerprints.
  std::vector<std::uint64_t> pair_seen_;
  std::vector<Slot> stretch_slots_;
  std::vector<Stretch> stretches_;
  std::uint32_t slot_mask_ = 0;

  // Teddy nibble tables: for each of the first three fingerprint bytes, the
  // bucket bits allowed by each low and each high nibble value.
  alignas(16) std::uint8_t low_half_[3][16] = {};
  alignas(16) std::uint8_t high_half_[3][16] = {};
  int filter_ = 0;  // 0 none, 16 or 32 positions per step
};

}  // namespace logweed::text
