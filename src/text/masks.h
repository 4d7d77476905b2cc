// Masks: kept lines that contain any string from LOGWEED.MSK are dropped
// from the new log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "text/mask_keys.h"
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
// positions; the others find the masks of their fingerprint in a table
// sorted by a hash of it, and those are compared in full (16 bytes per
// SSE2 compare). Masks of up to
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
  explicit MaskMatcher(const std::vector<std::string>& masks, std::string_view sample = {}, int widest_filter = 32);
  // The masks of a mask file's bytes (see MaskList::of_file), which become
  // the matcher's own.
  static MaskMatcher of_file(std::string file, std::string_view sample = {}, int widest_filter = 32);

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
  class Entry {
   public:
    Entry() = default;
    Entry(std::size_t record, std::uint32_t offset) {
      const auto low = static_cast<std::uint32_t>(record);
      const auto high = static_cast<std::uint16_t>((record >> 32 & 0xFF) | offset << 8);
      std::memcpy(bytes_, &low, 4);
      std::memcpy(bytes_ + 4, &high, 2);
    }
    [[nodiscard]] std::size_t record() const { return low() | std::size_t{high() & 0xFFu} << 32; }
    [[nodiscard]] std::uint32_t offset() const { return high() >> 8; }

   private:
    [[nodiscard]] std::uint32_t low() const {
      std::uint32_t v;
      std::memcpy(&v, bytes_, 4);
      return v;
    }
    [[nodiscard]] std::uint32_t high() const {
      std::uint16_t v;
      std::memcpy(&v, bytes_ + 4, 2);
      return v;
    }
    unsigned char bytes_[6] = {};
  };
  static_assert(sizeof(Entry) == 6);
  // The earliest match start so far, and the end of the positions that
  // could still yield an earlier one.
  struct Finding {
    std::size_t best;
    std::size_t limit;
  };
  [[nodiscard]] std::uint32_t key_of(const Entry& e) const {
    return mask_key(masks_.bytes_at(e.record()) + e.offset());
  }
  class Builder;
  void add_to_filter(const char* bytes, std::size_t size, int group);
  void index_entries();
  std::size_t start_at(const char* text, std::size_t size, std::size_t from, std::size_t place) const;
  std::size_t long_start_at(const char* text, std::size_t size, std::size_t from, std::size_t place) const;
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
  // fingerprint and of every mask of two to four bytes; then, by a hash of
  // the four bytes, where the entries of that hash begin (entries_ is
  // sorted by it first). There are about two buckets an entry, fewer only
  // where the masks leave no room for them.
  std::vector<std::uint64_t> pair_seen_;
  // The first two bytes of the masks of three and of four bytes alone
  // (empty when there are none), so that a position that begins no such
  // mask skips their search.
  std::vector<std::uint64_t> three_pairs_;
  std::vector<std::uint64_t> four_pairs_;
  std::vector<std::uint32_t> buckets_;
  int bucket_shift_ = 32;
  [[nodiscard]] std::size_t bucket_of(std::uint32_t key) const { return (key * 0x9E3779B1u) >> bucket_shift_; }

  // Teddy nibble tables: for each of the first three fingerprint bytes, the
  // bucket bits allowed by each low and each high nibble value.
  alignas(16) std::uint8_t low_half_[3][16] = {};
  alignas(16) std::uint8_t high_half_[3][16] = {};
  int filter_ = 0;  // 0 none, 16 or 32 positions per step
};

}  // namespace logweed::text
