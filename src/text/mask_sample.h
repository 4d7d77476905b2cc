// The sample of the log that the masks are laid out by, as the prefilter
// sees it. Its memory depends on the sample's size alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace logweed::text {

// Each distinct trigram of the sample, with its frequency; for each of the
// first three byte positions, nibble half and nibble value, a bitset of the
// trigrams with that nibble there; and how often each four-byte string
// that could be a fingerprint occurs.
class SamplePlaces {
 public:
  // Four-byte strings are counted only where their first two bytes are
  // set in wanted (a bit table of 65536 bits), as where a fingerprint could
  // begin; none when it is empty.
  SamplePlaces(std::string_view sample, std::size_t filter_bytes, const std::vector<std::uint64_t>& wanted);

  [[nodiscard]] std::size_t runs() const { return runs_.size(); }
  [[nodiscard]] std::size_t words() const { return words_; }
  [[nodiscard]] std::uint32_t weight(std::size_t run) const { return weight_[run]; }
  // The trigrams with nibble value v in half h (0 low, 1 high) of byte j.
  [[nodiscard]] const std::uint64_t* set(std::size_t j, int h, unsigned v) const {
    return nibble_sets_.data() + ((j * 2 + static_cast<std::size_t>(h)) * 16 + v) * words_;
  }
  // The number of the trigram at p (its bit in the bitsets), or kNoRun
  // when the sample lacks it.
  static constexpr std::uint32_t kNoRun = ~std::uint32_t{0};
  [[nodiscard]] std::uint32_t run_of(const char* p) const;
  [[nodiscard]] std::uint64_t count_of_three(const char* p) const {
    const std::uint32_t run = run_of(p);
    return run == kNoRun ? 0 : weight_[run];
  }
  // How often the four bytes at p occur in the sample.
  [[nodiscard]] std::uint64_t count_of_four(const char* p) const;

 private:
  // How often each key came.
  class Counts {
   public:
    static constexpr std::size_t kNone = ~std::size_t{0};
    void add(std::uint32_t key);
    // The key's slot, or kNone.
    [[nodiscard]] std::size_t find(std::uint32_t key) const;
    [[nodiscard]] std::size_t slots() const { return keys_.size(); }
    [[nodiscard]] std::uint32_t key_at(std::size_t slot) const { return keys_[slot]; }
    [[nodiscard]] std::uint32_t count_at(std::size_t slot) const { return counts_[slot]; }

   private:
    void grow();
    std::vector<std::uint32_t> keys_;
    std::vector<std::uint32_t> counts_;  // 0: an empty slot
    std::size_t used_ = 0;
  };

  Counts threes_;
  Counts fours_;
  std::vector<std::uint32_t> run_of_slot_;  // by slot of threes_
  std::vector<std::uint32_t> runs_;         // the distinct trigrams, by run
  std::vector<std::uint32_t> weight_;       // by run: its count
  std::size_t words_ = 0;
  std::vector<std::uint64_t> nibble_sets_;
};

}  // namespace logweed::text
