// Masks: kept lines that contain any string from LOGWEED.MSK are dropped
// from the new log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/mask_list.h"

namespace logweed::text {

// Multi-string matcher for the masks: one pass over the text regardless of
// the number of masks, in memory of about the size of the mask file (at
// most twice that, whatever the masks).
//
// Each mask of five bytes or more is indexed by a four-byte fingerprint (a
// substring of it within its first 259 bytes, its "stretch"), chosen on a
// sample of the text to be searched (pieces of the log) to be rare there,
// so that words every log is full of ("Sent", "Received") do not send each
// line to a compare. At a position, a bitmap of the first two bytes of
// every fingerprint and of every mask of two to four bytes rejects most
// positions; the others find the masks of their fingerprint in a sorted
// table (the range of their first two bytes, then a binary search), and
// those are compared in full (16 bytes per SSE2 compare). Masks of up to
// four bytes are their own keys (see MaskList). Where the CPU allows, a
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
  explicit MaskMatcher(MaskList masks, std::string_view sample = {}, int widest_filter = 32);
  explicit MaskMatcher(const std::vector<std::string>& masks, std::string_view sample = {}, int widest_filter = 32)
      : MaskMatcher(MaskList::of_masks(masks), sample, widest_filter) {}
  // The masks of a mask file's bytes (see MaskList::of_file), which become
  // the matcher's own.
  static MaskMatcher of_file(std::string file, std::string_view sample = {}, int widest_filter = 32) {
    return MaskMatcher(MaskList::of_file(std::move(file)), sample, widest_filter);
  }

  [[nodiscard]] bool matches(std::string_view line) const { return find(line, 0) != std::string_view::npos; }
  // Start of the first mask occurrence at or after from (lying entirely in
  // text); npos when there is none.
  [[nodiscard]] std::size_t find(std::string_view text, std::size_t from) const;
  // Every mask, each as often as given.
  [[nodiscard]] std::size_t count() const { return masks_.count(); }
  // The longest mask's length: how much text to carry over between two
  // chunks so a mask spanning the boundary is still found.
  [[nodiscard]] std::size_t longest() const { return masks_.longest(); }
  [[nodiscard]] bool empty() const { return masks_.count() == 0; }
  // No mask contains LF, CR or 0x1A, so a match in a run of plain lines
  // lies within one line's body.
  [[nodiscard]] bool within_lines() const { return within_lines_; }
  // Every distinct mask, sorted.
  [[nodiscard]] std::vector<std::string> distinct() const { return masks_.distinct(); }
  // Offset of a mask's fingerprint within it (0 for masks of four bytes or
  // fewer, and for a string that is no mask).
  [[nodiscard]] std::size_t stretch_of(std::string_view mask) const;

 private:
  // A mask of five bytes or more, by its fingerprint: its record in the
  // mask list (40 bits) and the fingerprint's offset in it. Six bytes, no
  // padding: there is one per mask.
  struct Entry {
    std::uint16_t low = 0;
    std::uint16_t middle = 0;
    std::uint8_t high = 0;
    std::uint8_t offset = 0;
    [[nodiscard]] std::size_t record() const {
      return static_cast<std::size_t>(low) | static_cast<std::size_t>(middle) << 16 |
             static_cast<std::size_t>(high) << 32;
    }
  };
  static_assert(sizeof(Entry) == 6);
  // The earliest match start so far, and the end of the positions that
  // could still yield an earlier one.
  struct Finding {
    std::size_t best;
    std::size_t limit;
  };
  [[nodiscard]] std::uint32_t key_of(const Entry& e) const;
  void lay_out(std::string_view sample);
  void add_to_filter(const char* bytes, std::size_t size, int group);
  void index_entries();
  std::size_t start_at(const char* text, std::size_t size, std::size_t from, std::size_t place) const;
  std::size_t long_start_at(const char* text, std::size_t size, std::size_t from, std::size_t place,
                            std::size_t rank) const;
  void look_at(const char* text, std::size_t size, std::size_t from, std::size_t place, Finding& found) const;
  std::size_t find_plain(const char* text, std::size_t size, std::size_t from, std::size_t place, Finding found) const;
  // The prefiltered search, one template over the vector width, with entry
  // points for 16 and 32 positions per step.
  template <typename Filter>
  std::size_t find_filtered(const char* text, std::size_t size, std::size_t from) const;
  std::size_t find_16(const char* text, std::size_t size, std::size_t from) const;
  std::size_t find_32(const char* text, std::size_t size, std::size_t from) const;
  bool same_bytes(const char* p, std::size_t room, std::size_t record) const;

  MaskList masks_;
  std::vector<Entry> entries_;  // sorted by fingerprint, then by offset, largest first
  std::uint32_t longest_offset_ = 0;
  bool within_lines_ = true;

  // Per-position lookup: a bitmap of the first two bytes of every
  // fingerprint and of every mask of two to four bytes; for each 64 of its
  // bits, how many bits are set before them; and for each set bit in turn
  // (its rank), where its fingerprints begin in entries_.
  std::vector<std::uint64_t> pair_seen_;
  std::vector<std::uint32_t> pair_rank_;
  std::vector<std::size_t> entry_starts_;

  // Teddy nibble tables: for each of the first three fingerprint bytes, the
  // bucket bits allowed by each low and each high nibble value.
  alignas(16) std::uint8_t low_half_[3][16] = {};
  alignas(16) std::uint8_t high_half_[3][16] = {};
  int filter_ = 0;  // 0 none, 16 or 32 positions per step
};

}  // namespace logweed::text
