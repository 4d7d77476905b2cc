// Building the mask matcher: the layout, the Teddy tables and the sorted
// fingerprints. The search itself is in mask_search.cpp.
#include "text/masks.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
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

// The bucket table may take this much room, whatever the masks leave.
constexpr std::size_t kLeastBucketBytes = std::size_t{64} << 10;

void add_pair(std::vector<std::uint64_t>& bits, std::uint32_t pair) {
  bits[pair / 64] |= std::uint64_t{1} << (pair % 64);
}

}  // namespace

// Lays the masks out as the list is made, in the order given: the short
// ones in their fixed buckets, then the others in turn, each long one
// given its entry.
class MaskMatcher::Builder final : public MaskListener {
 public:
  Builder(MaskMatcher& matcher, std::string_view sample, int widest_filter)
      : m_(matcher), sample_(sample), widest_(widest_filter) {}

  void counted(const MaskList& list) override {
    m_.within_lines_ = list.within_lines();
    m_.filter_ = list.count() == 0 ? 0 : std::min(widest_, filter_width());
    layout_ = std::make_unique<MaskLayout>(list, sample_);
    for (unsigned c = 0; list.any_single() && c < 256; ++c) {
      const char byte = static_cast<char>(c);
      if (list.single(static_cast<unsigned char>(c))) m_.add_to_filter(&byte, 1, layout_->group_of_one());
    }
    list.for_each_two([this](std::uint32_t p) {
      const char bytes[2] = {static_cast<char>(p >> 8), static_cast<char>(p & 0xFF)};
      m_.add_to_filter(bytes, 2, layout_->group_of_two());
    });
    m_.entries_.reserve(list.long_count());
  }

  void added(std::string_view mask, std::size_t record) override {
    const MaskPlace place = layout_->place(mask);
    m_.add_to_filter(mask.data() + place.offset, std::min(mask.size(), kMaskFilterBytes), place.group);
    if (record == std::string_view::npos) return;
    m_.entries_.emplace_back(record, place.offset);
    m_.longest_offset_ = std::max(m_.longest_offset_, place.offset);
  }

 private:
  MaskMatcher& m_;
  std::string_view sample_;
  int widest_;
  std::unique_ptr<MaskLayout> layout_;
};

// The layout's tables go before the entries are indexed.
MaskMatcher::MaskMatcher(const std::vector<std::string>& masks, std::string_view sample, int widest_filter) {
  {
    Builder builder(*this, sample, widest_filter);
    masks_ = MaskList::of_masks(masks, builder);
  }
  index_entries();
}

MaskMatcher MaskMatcher::of_file(std::string file, std::string_view sample, int widest_filter) {
  MaskMatcher m;
  {
    Builder builder(m, sample, widest_filter);
    m.masks_ = MaskList::of_file(std::move(file), builder);
  }
  m.index_entries();
  return m;
}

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

// Sorts the entries by the hash of their fingerprint, then by it, and
// notes where each hash's entries begin. Among masks sharing a
// fingerprint, the one with the largest offset starts earliest in the
// text, so it comes first.
void MaskMatcher::index_entries() {
  pair_seen_.assign(65536 / 64, 0);
  if (!masks_.fours().empty()) four_pairs_.assign(65536 / 64, 0);
  for (const std::uint32_t key : masks_.fours()) {
    add_pair(pair_seen_, key >> 16);
    add_pair(four_pairs_, key >> 16);
  }
  if (!masks_.threes().empty()) three_pairs_.assign(65536 / 64, 0);
  for (const std::uint32_t key : masks_.threes()) {
    add_pair(pair_seen_, key >> 8);
    add_pair(three_pairs_, key >> 8);
  }
  masks_.for_each_two([this](std::uint32_t p) { add_pair(pair_seen_, p); });
  if (entries_.empty()) return;
  // Two buckets an entry, as far as the masks leave room for them: twice
  // their file's size, less what the list and the entries hold.
  if (entries_.size() >= std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  const std::size_t held = masks_.held_bytes() + entries_.capacity() * sizeof(Entry);
  const std::size_t spare = 2 * masks_.source_bytes() > held ? 2 * masks_.source_bytes() - held : 0;
  const std::size_t most = std::max(kLeastBucketBytes, spare / 2) / sizeof(std::uint32_t);
  int bits = 4;
  while (bits < 31 && (std::size_t{1} << bits) < 2 * entries_.size() && (std::size_t{2} << bits) < most) ++bits;
  bucket_shift_ = 32 - bits;
  std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
    const std::uint32_t ka = key_of(a), kb = key_of(b);
    const std::size_t ba = bucket_of(ka), bb = bucket_of(kb);
    if (ba != bb) return ba < bb;
    return ka != kb ? ka < kb : a.offset() > b.offset();
  });
  buckets_.assign((std::size_t{1} << bits) + 1, static_cast<std::uint32_t>(entries_.size()));
  std::size_t bucket = 0;
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    const std::uint32_t key = key_of(entries_[k]);
    add_pair(pair_seen_, key >> 16);
    for (const std::size_t b = bucket_of(key); bucket <= b; ++bucket) buckets_[bucket] = static_cast<std::uint32_t>(k);
  }
}

std::size_t MaskMatcher::stretch_of(std::string_view mask) const {
  for (const Entry& e : entries_) {
    if (masks_.mask_at(e.record()) == mask) return e.offset();
  }
  return 0;
}

}  // namespace logweed::text
