#include "text/mask_sample.h"

#include <algorithm>
#include <cstring>

namespace logweed::text {

namespace {

std::uint32_t three_bytes(const char* p) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 16;
}

std::uint32_t four_bytes(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Sorts the keys and keeps each once, with how often it came.
void count_alike(std::vector<std::uint32_t>& keys, std::vector<std::uint32_t>& counts) {
  std::sort(keys.begin(), keys.end());
  counts.clear();
  std::size_t out = 0;
  for (std::size_t i = 0; i < keys.size();) {
    std::size_t j = i + 1;
    while (j < keys.size() && keys[j] == keys[i]) ++j;
    keys[out++] = keys[i];
    counts.push_back(static_cast<std::uint32_t>(j - i));
    i = j;
  }
  keys.resize(out);
  keys.shrink_to_fit();
}

}  // namespace

SamplePlaces::SamplePlaces(std::string_view sample, std::size_t filter_bytes) {
  runs_.reserve(sample.size());
  fours_.reserve(sample.size());
  for (std::size_t i = 0; i + 3 <= sample.size(); ++i) runs_.push_back(three_bytes(sample.data() + i));
  count_alike(runs_, weight_);
  for (std::size_t i = 0; i + 4 <= sample.size(); ++i) fours_.push_back(four_bytes(sample.data() + i));
  count_alike(fours_, four_counts_);
  words_ = (runs_.size() + 63) / 64;
  nibble_sets_.assign(filter_bytes * 2 * 16 * words_, 0);
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    for (std::size_t j = 0; j < filter_bytes; ++j) {
      const unsigned byte = runs_[r] >> (8 * j) & 0xFF;
      nibble_sets_[((j * 2) * 16 + (byte & 15)) * words_ + r / 64] |= std::uint64_t{1} << (r % 64);
      nibble_sets_[((j * 2 + 1) * 16 + (byte >> 4)) * words_ + r / 64] |= std::uint64_t{1} << (r % 64);
    }
  }
}

std::uint32_t SamplePlaces::run_of(const char* p) const {
  const std::uint32_t key = three_bytes(p);
  const auto at = std::lower_bound(runs_.begin(), runs_.end(), key);
  return at == runs_.end() || *at != key ? kNoRun : static_cast<std::uint32_t>(at - runs_.begin());
}

std::uint64_t SamplePlaces::count_of_four(const char* p) const {
  const std::uint32_t key = four_bytes(p);
  const auto at = std::lower_bound(fours_.begin(), fours_.end(), key);
  return at == fours_.end() || *at != key ? 0 : four_counts_[static_cast<std::size_t>(at - fours_.begin())];
}

}  // namespace logweed::text
