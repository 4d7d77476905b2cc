// Building the mask matcher: the layout, the Teddy tables and the sorted
// fingerprints. The search itself is in mask_search.cpp.
#include "text/masks.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "text/mask_keys.h"
#include "text/mask_layout.h"

namespace logweed::text {

namespace {

int filter_width() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return 32;
  if (__builtin_cpu_supports("ssse3")) return 16;
#endif
  return 0;
}

void add_pair(std::vector<std::uint64_t>& bits, std::uint32_t pair) {
  bits[pair / 64] |= std::uint64_t{1} << (pair % 64);
}

// A short mask's bytes from its key (first byte highest).
std::string bytes_of(std::uint32_t key, std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(key >> (8 * (size - 1 - i)) & 0xFF);
  return bytes;
}

}  // namespace

MaskMatcher::MaskMatcher(MaskList masks, std::string_view sample, int widest_filter)
    : masks_(std::move(masks)), within_lines_(masks_.within_lines()) {
  filter_ = masks_.count() == 0 ? 0 : std::min(widest_filter, filter_width());
  lay_out(sample);
  index_entries();
}

std::uint32_t MaskMatcher::key_of(const Entry& e) const { return mask_key(masks_.bytes_at(e.record()) + e.offset); }

// Each fingerprint byte sets the mask's bucket bit for its low and its high
// nibble; past the end of a short mask, every nibble value does.
void MaskMatcher::add_to_filter(const char* bytes, std::size_t size, int group) {
  const auto bit = static_cast<std::uint8_t>(1u << group);
  for (std::size_t j = 0; j < kMaskFilterBytes; ++j) {
    if (j < size) {
      const auto c = static_cast<unsigned char>(bytes[j]);
      low_half_[j][c & 15] |= bit;
      high_half_[j][c >> 4] |= bit;
    } else {
      for (int h = 0; h < 16; ++h) {
        low_half_[j][h] |= bit;
        high_half_[j][h] |= bit;
      }
    }
  }
}

// Places every mask: the short ones in their fixed buckets, then the others
// in turn, each long one given its entry.
void MaskMatcher::lay_out(std::string_view sample) {
  MaskLayout layout(masks_, sample);
  for (unsigned c = 0; masks_.any_single() && c < 256; ++c) {
    const char byte = static_cast<char>(c);
    if (masks_.single(static_cast<unsigned char>(c))) add_to_filter(&byte, 1, layout.group_of_one());
  }
  for (std::uint32_t p = 0; masks_.any_two() && p < 65536; ++p) {
    if (masks_.two(p)) add_to_filter(bytes_of(p, 2).data(), 2, layout.group_of_two());
  }
  for (const std::size_t size : {std::size_t{3}, std::size_t{4}}) {
    for (const std::uint32_t key : size == 3 ? masks_.threes() : masks_.fours()) {
      const std::string bytes = bytes_of(key, size);
      add_to_filter(bytes.data(), size, layout.place(bytes).group);
    }
  }
  entries_.reserve(masks_.long_count());
  for (std::size_t r = masks_.first_record(); r < masks_.records_end(); r = masks_.next_record(r)) {
    const std::string_view mask = masks_.mask_at(r);
    const MaskPlace place = layout.place(mask);
    Entry e;
    e.low = static_cast<std::uint16_t>(r & 0xFFFF);
    e.middle = static_cast<std::uint16_t>(r >> 16 & 0xFFFF);
    e.high = static_cast<std::uint8_t>(r >> 32 & 0xFF);
    e.offset = static_cast<std::uint8_t>(place.offset);
    entries_.push_back(e);
    add_to_filter(mask.data() + place.offset, kMaskFilterBytes, place.group);
    longest_offset_ = std::max(longest_offset_, place.offset);
  }
}

// Sorts the entries by fingerprint and indexes them by its first two bytes.
// Among masks sharing a fingerprint, the one with the largest offset starts
// earliest in the text, so it comes first.
void MaskMatcher::index_entries() {
  std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
    const std::uint32_t ka = key_of(a), kb = key_of(b);
    return ka != kb ? ka < kb : a.offset > b.offset;
  });
  pair_seen_.assign(65536 / 64, 0);
  for (const Entry& e : entries_) add_pair(pair_seen_, key_of(e) >> 16);
  for (const std::uint32_t key : masks_.fours()) add_pair(pair_seen_, key >> 16);
  for (const std::uint32_t key : masks_.threes()) add_pair(pair_seen_, key >> 8);
  for (std::size_t w = 0; masks_.any_two() && w < pair_seen_.size(); ++w) {
    for (std::uint32_t b = 0; b < 64; ++b) {
      if (masks_.two(static_cast<std::uint32_t>(w * 64 + b))) pair_seen_[w] |= std::uint64_t{1} << b;
    }
  }
  pair_rank_.resize(pair_seen_.size());
  std::uint32_t seen = 0;
  for (std::size_t w = 0; w < pair_seen_.size(); ++w) {
    pair_rank_[w] = seen;
    seen += static_cast<std::uint32_t>(std::popcount(pair_seen_[w]));
  }
  if (entries_.empty()) return;
  // entry_starts_[rank]: the first entry whose pair's rank is rank or more.
  entry_starts_.assign(std::size_t{seen} + 1, entries_.size());
  std::size_t rank = 0;
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    const std::uint32_t pair = key_of(entries_[k]) >> 16;
    const std::size_t r = pair_rank_[pair / 64] +
                          static_cast<std::size_t>(std::popcount(pair_seen_[pair / 64] & ((std::uint64_t{1} << (pair % 64)) - 1)));
    for (; rank <= r; ++rank) entry_starts_[rank] = k;
  }
}

std::size_t MaskMatcher::stretch_of(std::string_view mask) const {
  for (const Entry& e : entries_) {
    if (masks_.mask_at(e.record()) == mask) return e.offset;
  }
  return 0;
}

}  // namespace logweed::text
