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
// occurs.
class SamplePlaces {
 public:
  SamplePlaces(std::string_view sample, std::size_t filter_bytes);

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
  std::vector<std::uint32_t> runs_;    // the distinct trigrams, sorted
  std::vector<std::uint32_t> weight_;  // by run: its count
  std::vector<std::uint32_t> fours_;   // the distinct four-byte strings, sorted
  std::vector<std::uint32_t> four_counts_;
  std::size_t words_ = 0;
  std::vector<std::uint64_t> nibble_sets_;
};

}  // namespace logweed::text
