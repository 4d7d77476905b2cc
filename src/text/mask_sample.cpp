/*
 * Counts the overlapping trigrams of a sample, and the four-byte strings whose first two bytes are
 * wanted, in two hash tables. The constructor then gives each distinct trigram a dense run number
 * and turns its bytes into bitsets by nibble, so that sets of trigrams can be combined a word at a
 * time. Lookups go from bytes to slot to run or count, so the tables must not grow once slots have
 * been mapped to runs.
 */
#include "text/mask_sample.h"

#include <cstring>

#include "text/mask_keys.h"

namespace logweed::text {

namespace {

// The first byte goes lowest, so the constructor gets byte j back by shifting right 8 * j.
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

std::size_t slot_of(std::uint32_t key, std::size_t mask) { return (key * 0x9E3779B1u >> 7) & mask; }

}  // namespace

// Open addressing with linear probing, at most half full; it doubles as it
// fills, so its room follows the number of distinct keys.
void SamplePlaces::Counts::add(std::uint32_t key) {
  // Checked before the key is looked up, so a repeated key can also cause growth: with 8192 slots
  // and 4096 used, 2 * 4097 exceeds 8192.
  if (2 * (used_ + 1) > keys_.size()) grow();
  std::size_t slot = slot_of(key, keys_.size() - 1);
  while (counts_[slot] != 0 && keys_[slot] != key) slot = (slot + 1) & (keys_.size() - 1);
  if (counts_[slot] == 0) {
    keys_[slot] = key;
    ++used_;
  }
  ++counts_[slot];
}

std::size_t SamplePlaces::Counts::find(std::uint32_t key) const {
  // A table never added to has no slots, and size() - 1 would wrap.
  if (keys_.empty()) return kNone;
  for (std::size_t slot = slot_of(key, keys_.size() - 1);; slot = (slot + 1) & (keys_.size() - 1)) {
    // Ends the probe for an absent key; add() leaves at least half the slots empty, so one is
    // reached.
    if (counts_[slot] == 0) return kNone;
    if (keys_[slot] == key) return slot;
  }
}

void SamplePlaces::Counts::grow() {
  std::vector<std::uint32_t> keys(keys_.empty() ? 8192 : 2 * keys_.size()), counts(keys.size());
  keys.swap(keys_);
  counts.swap(counts_);
  for (std::size_t s = 0; s < keys.size(); ++s) {
    if (counts[s] == 0) continue;
    // The old keys are distinct, so the probe needs only an empty slot and used_ stays as it is.
    std::size_t slot = slot_of(keys[s], keys_.size() - 1);
    while (counts_[slot] != 0) slot = (slot + 1) & (keys_.size() - 1);
    keys_[slot] = keys[s];
    counts_[slot] = counts[s];
  }
}

SamplePlaces::SamplePlaces(std::string_view sample, std::size_t filter_bytes,
                           const std::vector<std::uint64_t>& wanted) {
  for (std::size_t i = 0; i + 3 <= sample.size(); ++i) threes_.add(three_bytes(sample.data() + i));
  // Most places begin no fingerprint's first two bytes.
  for (std::size_t i = 0; !wanted.empty() && i + 4 <= sample.size(); ++i) {
    const std::uint32_t pair = pair_key(sample.data() + i);
    if ((wanted[pair / 64] >> (pair % 64) & 1) != 0) fours_.add(four_bytes(sample.data() + i));
  }
  // Trigrams are numbered in table order; the layout does not depend on
  // that order.
  run_of_slot_.assign(threes_.slots(), SamplePlaces::kNoRun);
  for (std::size_t slot = 0; slot < threes_.slots(); ++slot) {
    if (threes_.count_at(slot) == 0) continue;
    run_of_slot_[slot] = static_cast<std::uint32_t>(weight_.size());
    runs_.push_back(threes_.key_at(slot));
    weight_.push_back(threes_.count_at(slot));
  }
  // Rounded up: 65 trigrams take 2 words.
  words_ = (runs_.size() + 63) / 64;
  nibble_sets_.assign(filter_bytes * 2 * 16 * words_, 0);
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    for (std::size_t j = 0; j < filter_bytes; ++j) {
      const unsigned byte = runs_[r] >> (8 * j) & 0xFF;
      // For byte 0x53 at j = 0, the trigram's bit is set in row 3 here and in row 16 + 5 = 21
      // below.
      nibble_sets_[((j * 2) * 16 + (byte & 15)) * words_ + r / 64] |= std::uint64_t{1} << (r % 64);
      nibble_sets_[((j * 2 + 1) * 16 + (byte >> 4)) * words_ + r / 64] |= std::uint64_t{1} << (r % 64);
    }
  }
}

std::uint32_t SamplePlaces::run_of(const char* p) const {
  const std::size_t slot = threes_.find(three_bytes(p));
  return slot == Counts::kNone ? kNoRun : run_of_slot_[slot];
}

// Also 0 for bytes that do occur in the sample but whose first two were not in wanted.
std::uint64_t SamplePlaces::count_of_four(const char* p) const {
  const std::size_t slot = fours_.find(four_bytes(p));
  return slot == Counts::kNone ? 0 : fours_.count_at(slot);
}

}  // namespace logweed::text
