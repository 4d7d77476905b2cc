// The masks in about the room their file takes: the file's own buffer holds
// the long ones, and the short ones are keys and bits.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace logweed::text {

// Masks of this many bytes or fewer are their own keys; longer ones are
// kept whole and found by a four-byte stretch of them.
inline constexpr std::size_t kMaskLongestKey = 4;
// A mask's fingerprint lies within its first this many bytes.
inline constexpr std::size_t kMaskStretchReach = 259;
// The bytes readable from the start of any mask kept whole.
inline constexpr std::size_t kMaskPadding = 16;

class MaskList;

// What is told of the masks while a list is made: first the list with its
// masks of one and two bytes and its counts, then every longer mask in the
// order given, with its record (npos for masks of three and four bytes).
class MaskListener {
 public:
  virtual void counted(const MaskList& list) = 0;
  virtual void added(std::string_view mask, std::size_t record) = 0;

 protected:
  ~MaskListener() = default;
};

// The masks, each kind where it costs least:
// - one byte: a table of 256 flags; two bytes: a bit table of 65536 bits;
// - three and four bytes: sorted keys, each once (the first byte highest);
// - five bytes or more: records of one buffer, a size byte followed by the
//   mask's bytes (a size byte of 255: the size is in a side table). A mask
//   file is parsed in place into its own buffer: each record takes the
//   room of the line it came from (its LF holds the size byte), so the
//   masks take no more memory than the file, and the short ones less.
class MaskList {
 public:
  MaskList() = default;
  // The masks of a mask file: every line that begins, once its CRs and 0x1A
  // bytes are dropped, with a printable ASCII character (a blank too),
  // taken as it stands.
  static MaskList of_file(std::string file, MaskListener& listener);
  // Masks as given, of any bytes; empty ones are left out.
  static MaskList of_masks(const std::vector<std::string>& masks, MaskListener& listener);

  // Every mask, each as often as it was given.
  [[nodiscard]] std::size_t count() const { return count_; }
  [[nodiscard]] std::size_t longest() const { return longest_; }
  // No mask holds an LF, a CR or a 0x1A byte.
  [[nodiscard]] bool within_lines() const { return within_lines_; }

  [[nodiscard]] bool any_single() const { return any_single_; }
  [[nodiscard]] bool single(unsigned char c) const { return singles_[c]; }
  [[nodiscard]] bool any_two() const { return !twos_.empty(); }
  [[nodiscard]] bool two(std::uint32_t p) const { return (twos_[p / 64] >> (p % 64) & 1) != 0; }
  // Calls f(p) for each two-byte mask p (its first byte high), in order.
  template <typename F>
  void for_each_two(F f) const {
    for (std::size_t w = 0; w < twos_.size(); ++w) {
      for (std::uint64_t bits = twos_[w]; bits != 0; bits &= bits - 1)
        f(static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
    }
  }
  [[nodiscard]] const std::vector<std::uint32_t>& threes() const { return threes_; }
  [[nodiscard]] const std::vector<std::uint32_t>& fours() const { return fours_; }
  // While the listener is told of the counts: a bit table of the first two
  // bytes of every four bytes that could be a mask's fingerprint (empty
  // when no mask has four bytes).
  [[nodiscard]] const std::vector<std::uint64_t>& stretch_pairs() const { return stretch_pairs_; }
  // Whether a mask of three bytes or more begins with byte c.
  [[nodiscard]] bool begins_long(unsigned char c) const { return firsts_[c]; }

  // The long masks, records in the order they were given.
  [[nodiscard]] std::size_t long_count() const { return long_count_; }
  [[nodiscard]] std::size_t first_record() const { return 0; }
  [[nodiscard]] std::size_t next_record(std::size_t record) const { return record + 1 + size_at(record); }
  [[nodiscard]] std::size_t records_end() const { return records_end_; }
  [[nodiscard]] std::string_view mask_at(std::size_t record) const {
    return {buffer_.data() + record + 1, size_at(record)};
  }
  [[nodiscard]] std::size_t size_at(std::size_t record) const {
    const auto size = static_cast<unsigned char>(buffer_[record]);
    if (size < kSideSize) [[likely]]
      return size;
    return std::lower_bound(side_sizes_.begin(), side_sizes_.end(), std::make_pair(record, std::size_t{0}))->second;
  }
  // A record's mask. At least kMaskPadding bytes can be read from there,
  // so a compare may load 16 at once whatever the mask's size.
  [[nodiscard]] const char* bytes_at(std::size_t record) const { return buffer_.data() + record + 1; }

  // The bytes of the file the masks came from (or of the masks, each with
  // an LF), and the room the list takes.
  [[nodiscard]] std::size_t source_bytes() const { return source_bytes_; }
  [[nodiscard]] std::size_t held_bytes() const {
    return buffer_.capacity() + side_sizes_.capacity() * sizeof(side_sizes_[0]) +
           (threes_.capacity() + fours_.capacity()) * sizeof(std::uint32_t) + twos_.capacity() * sizeof(std::uint64_t);
  }

  // Every distinct mask, sorted: what the matcher looks for.
  [[nodiscard]] std::vector<std::string> distinct() const;

 private:
  static constexpr std::size_t kSideSize = 255;
  class Builder;

  std::string buffer_;
  std::size_t records_end_ = 0;
  std::vector<std::pair<std::size_t, std::size_t>> side_sizes_;  // (record, size), by record
  std::size_t long_count_ = 0;
  std::vector<std::uint32_t> threes_;
  std::vector<std::uint32_t> fours_;
  std::vector<std::uint64_t> twos_;  // empty when there is no two-byte mask
  std::array<bool, 256> singles_ = {};
  bool any_single_ = false;
  std::array<bool, 256> firsts_ = {};
  std::vector<std::uint64_t> stretch_pairs_;
  std::size_t source_bytes_ = 0;
  std::size_t count_ = 0;
  std::size_t longest_ = 0;
  bool within_lines_ = true;
};

}  // namespace logweed::text
