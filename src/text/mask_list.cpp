#include "text/mask_list.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace logweed::text {

namespace {

// A record's place must fit in the 40 bits the matcher keeps of it.
constexpr std::size_t kMostRecordBytes = std::size_t{1} << 40;

// A short mask's key, its first byte highest: sorted keys then hold the
// masks of one first pair of bytes side by side.
std::uint32_t key_of(std::string_view mask) {
  std::uint32_t key = 0;
  for (const char c : mask) key = key << 8 | static_cast<unsigned char>(c);
  return key;
}

bool printable(unsigned char c) { return c >= 32 && c <= 126; }
bool dropped(char c) { return c == '\r' || c == 0x1A; }

// Calls f(begin, end) for each line of text, its LF excluded.
template <typename F>
void for_each_line(std::string_view text, F f) {
  for (std::size_t at = 0; at < text.size();) {
    const void* lf = std::memchr(text.data() + at, '\n', text.size() - at);
    const std::size_t end = lf == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
    f(at, end);
    at = end + 1;
  }
}

// The size of a line's mask once its CRs and 0x1A bytes are dropped, or 0
// when the line is no mask.
std::size_t mask_size(std::string_view line) {
  const auto first = std::find_if_not(line.begin(), line.end(), dropped);
  if (first == line.end() || !printable(static_cast<unsigned char>(*first))) return 0;
  return line.size() - static_cast<std::size_t>(std::count_if(first, line.end(), dropped)) -
         static_cast<std::size_t>(first - line.begin());
}

}  // namespace

// Fills a list in two passes over the masks: the first counts each kind,
// so every table is allocated once at its size (a vector grown by
// doubling could take twice the room), the second fills them.
class MaskList::Builder {
 public:
  explicit Builder(MaskList& list) : list_(list) {}

  void count(std::size_t size) {
    if (size == 2) wants_twos_ = true;
    if (size == 3) ++threes_;
    if (size == 4) ++fours_;
    if (size > kMaskLongestKey) {
      ++longs_;
      bytes_ += 1 + size;
      if (size >= kSideSize) ++sides_;
    }
  }
  // The room for the counted masks; bytes when the list makes its own
  // buffer.
  [[nodiscard]] std::size_t record_bytes() const { return bytes_; }
  void reserve() {
    if (bytes_ >= kMostRecordBytes) throw std::bad_alloc();
    list_.threes_.reserve(threes_);
    list_.fours_.reserve(fours_);
    list_.side_sizes_.reserve(sides_);
    if (wants_twos_) list_.twos_.assign(65536 / 64, 0);
  }

  // Called for every mask before it is put anywhere.
  void note(std::string_view mask) {
    ++list_.count_;
    list_.longest_ = std::max(list_.longest_, mask.size());
    if (mask.size() >= 3) list_.firsts_[static_cast<unsigned char>(mask[0])] = true;
  }
  void add_short(std::string_view mask) {
    const std::uint32_t key = key_of(mask);
    switch (mask.size()) {
      case 1:
        list_.singles_[key] = true;
        list_.any_single_ = true;
        break;
      case 2:
        list_.twos_[key / 64] |= std::uint64_t{1} << (key % 64);
        break;
      case 3:
        list_.threes_.push_back(key);
        break;
      default:
        list_.fours_.push_back(key);
        break;
    }
  }
  // A long mask whose record has been put at record.
  void add_long(std::size_t record, std::size_t size) {
    ++list_.long_count_;
    if (size >= kSideSize) list_.side_sizes_.emplace_back(record, size);
  }
  void finish() {
    for (std::vector<std::uint32_t>* keys : {&list_.threes_, &list_.fours_}) {
      std::sort(keys->begin(), keys->end());
      keys->erase(std::unique(keys->begin(), keys->end()), keys->end());
    }
  }

 private:
  MaskList& list_;
  bool wants_twos_ = false;
  std::size_t threes_ = 0, fours_ = 0, longs_ = 0, sides_ = 0, bytes_ = 0;
};

namespace {

// Drops the CRs and 0x1A bytes of text[begin, end) in place; returns its
// new end.
std::size_t drop_in_place(std::string& text, std::size_t begin, std::size_t end) {
  char* const first = text.data() + begin;
  char* const last = text.data() + end;
  return static_cast<std::size_t>(std::remove_if(first, last, dropped) - text.data());
}

// A record's size byte.
char size_byte(std::size_t size, std::size_t side) { return static_cast<char>(std::min(size, side)); }

}  // namespace

MaskList MaskList::of_file(std::string file) {
  // Every line ends in an LF, so the last one too has a byte to spare for
  // its record's size byte.
  if (!file.empty() && file.back() != '\n') file.push_back('\n');
  MaskList list;
  Builder builder(list);
  for_each_line(file, [&](std::size_t begin, std::size_t end) {
    const std::size_t size = mask_size(std::string_view(file).substr(begin, end - begin));
    if (size > 0) builder.count(size);
  });
  builder.reserve();
  // Records are written behind the line being read: a record takes no more
  // room than the line, its LF included.
  std::size_t written = 0;
  for_each_line(file, [&](std::size_t begin, std::size_t end) {
    const std::size_t size = mask_size(std::string_view(file).substr(begin, end - begin));
    if (size == 0) return;
    drop_in_place(file, begin, end);
    const std::string_view mask(file.data() + begin, size);
    builder.note(mask);
    if (size <= kMaskLongestKey) {
      builder.add_short(mask);
      return;
    }
    std::memmove(file.data() + written + 1, file.data() + begin, size);
    file[written] = size_byte(size, kSideSize);
    builder.add_long(written, size);
    written += 1 + size;
  });
  list.records_end_ = written;
  // A file of mostly short masks or other lines leaves most of its buffer
  // unused: given back. The copy fits in the room the short masks left.
  if (file.capacity() - written > std::max(written / 8, std::size_t{64} << 10)) {
    file.resize(written);
    file.shrink_to_fit();
  }
  list.buffer_ = std::move(file);
  builder.finish();
  return list;
}

MaskList MaskList::of_masks(const std::vector<std::string>& masks) {
  MaskList list;
  Builder builder(list);
  for (const std::string& m : masks) {
    if (!m.empty()) builder.count(m.size());
  }
  builder.reserve();
  list.buffer_.resize(builder.record_bytes());
  std::size_t written = 0;
  for (const std::string& m : masks) {
    if (m.empty()) continue;
    builder.note(m);
    if (m.find_first_of("\r\n\x1a") != std::string::npos) list.within_lines_ = false;
    if (m.size() <= kMaskLongestKey) {
      builder.add_short(m);
      continue;
    }
    list.buffer_[written] = size_byte(m.size(), kSideSize);
    std::memcpy(list.buffer_.data() + written + 1, m.data(), m.size());
    builder.add_long(written, m.size());
    written += 1 + m.size();
  }
  list.records_end_ = written;
  builder.finish();
  return list;
}

std::size_t MaskList::side_size(std::size_t record) const {
  const auto at = std::lower_bound(side_sizes_.begin(), side_sizes_.end(), std::make_pair(record, std::size_t{0}));
  return at->second;
}

std::vector<std::string> MaskList::distinct() const {
  std::vector<std::string> masks;
  for (unsigned c = 0; c < 256; ++c) {
    if (singles_[c]) masks.emplace_back(1, static_cast<char>(c));
  }
  for (std::uint32_t p = 0; !twos_.empty() && p < 65536; ++p) {
    if (two(p)) masks.push_back({static_cast<char>(p >> 8), static_cast<char>(p & 0xFF)});
  }
  for (const auto* keys : {&threes_, &fours_}) {
    const std::size_t size = keys == &threes_ ? 3 : 4;
    for (const std::uint32_t key : *keys) {
      std::string m(size, '\0');
      for (std::size_t i = 0; i < size; ++i) m[i] = static_cast<char>(key >> (8 * (size - 1 - i)) & 0xFF);
      masks.push_back(std::move(m));
    }
  }
  for (std::size_t r = first_record(); r < records_end_; r = next_record(r)) masks.emplace_back(mask_at(r));
  std::sort(masks.begin(), masks.end());
  masks.erase(std::unique(masks.begin(), masks.end()), masks.end());
  return masks;
}

}  // namespace logweed::text
