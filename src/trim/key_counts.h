// Counts of four-byte keys, for the mask layout's look at a sample.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Counts of keys, in a table that grows as it fills; each key seen gets a
// number of its own, in the order the keys are listed.
class KeyCounts {
 public:
  explicit KeyCounts(std::size_t expected) : slots_(std::bit_ceil(std::max<std::size_t>(64, 2 * expected))) {}
  void add(std::uint32_t key) {
    Slot* s = &find(key);
    if (s->count == 0) {
      if (++used_ * 2 > slots_.size()) {
        grow();
        s = &find(key);
      }
      s->key = key;
    }
    ++s->count;
  }
  // A key that count_more will count, with a count of one.
  void insert(std::uint32_t key) {
    if (find(key).count == 0) add(key);
  }
  // Only keys already there are counted.
  void count_more(std::uint32_t key) {
    Slot& s = find(key);
    if (s.count != 0) ++s.count;
  }
  std::uint32_t count(std::uint32_t key) const { return slot(key).count; }
  // The key's number, or none when it was never seen.
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  std::uint32_t number(std::uint32_t key) const {
    const Slot& s = slot(key);
    return s.count == 0 ? kNone : s.number;
  }
  // Numbers the keys 0, 1, ... and lists them with their counts.
  template <typename Each>
  void list(Each each) {
    std::uint32_t next = 0;
    for (Slot& s : slots_) {
      if (s.count == 0) continue;
      s.number = next++;
      each(s.key, s.count);
    }
  }

 private:
  struct Slot {
    std::uint32_t key = 0;
    std::uint32_t count = 0;
    std::uint32_t number = 0;
  };
  std::size_t first_slot(std::uint32_t key) const { return (key * 0x9E3779B1u) >> 8 & (slots_.size() - 1); }
  const Slot& slot(std::uint32_t key) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = first_slot(key);; i = (i + 1) & mask) {
      if (slots_[i].count == 0 || slots_[i].key == key) return slots_[i];
    }
  }
  Slot& find(std::uint32_t key) { return const_cast<Slot&>(std::as_const(*this).slot(key)); }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& s : old) {
      if (s.count != 0) find(s.key) = s;
    }
  }
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};
