#include "text/mask_list.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "text/mask_keys.h"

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
    const std::size_t end =
        lf == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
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

// Fills a list in two passes over the masks. The first counts each kind,
// so every table is allocated once at its size (a vector grown by
// doubling could take twice the room), and takes the masks of one and two
// bytes; the second takes the others.
class MaskList::Builder {
 public:
  Builder(MaskList& list, MaskListener& listener) : list_(list), listener_(listener) {}

  // A mask seen by the first pass: size bytes, its first ones (as many as
  // a fingerprint can reach) in head.
  void count(std::size_t size, std::string_view head) {
    ++list_.count_;
    list_.longest_ = std::max(list_.longest_, size);
    if (size <= 2) {
      add_short(head);
    } else {
      list_.firsts_[static_cast<unsigned char>(head[0])] = true;
    }
    if (size == 3) ++threes_;
    if (size == 4) ++fours_;
    if (size > kMaskLongestKey) {
      ++list_.long_count_;
      bytes_ += 1 + size;
      if (size >= kSideSize) ++sides_;
    }
    if (size < 4) return;
    if (list_.stretch_pairs_.empty()) list_.stretch_pairs_.assign(65536 / 64, 0);
    for (std::size_t o = 0; o + 4 <= head.size(); ++o) {
      const std::uint32_t pair = pair_key(head.data() + o);
      list_.stretch_pairs_[pair / 64] |= std::uint64_t{1} << (pair % 64);
    }
  }
  // The room for the records, when the list makes its own buffer.
  [[nodiscard]] std::size_t record_bytes() const { return bytes_; }
  // Between the passes.
  void reserve() {
    if (bytes_ >= kMostRecordBytes) throw std::bad_alloc();
    list_.threes_.reserve(threes_);
    list_.fours_.reserve(fours_);
    list_.side_sizes_.reserve(sides_);
    listener_.counted(list_);
    list_.stretch_pairs_ = {};
  }
  // The second pass: a mask of three bytes or more. A long one's record is
  // to be put at record.
  void add(std::string_view mask, std::size_t record) {
    if (mask.size() <= kMaskLongestKey) {
      add_short(mask);
      listener_.added(mask, std::string_view::npos);
      return;
    }
    if (mask.size() >= kSideSize) list_.side_sizes_.emplace_back(record, mask.size());
    listener_.added(mask, record);
  }
  void finish() {
    for (std::vector<std::uint32_t>* keys : {&list_.threes_, &list_.fours_}) {
      std::sort(keys->begin(), keys->end());
      keys->erase(std::unique(keys->begin(), keys->end()), keys->end());
    }
  }

 private:
  void add_short(std::string_view mask) {
    const std::uint32_t key = key_of(mask);
    switch (mask.size()) {
      case 1:
        list_.singles_[key] = true;
        list_.any_single_ = true;
        break;
      case 2:
        if (list_.twos_.empty()) list_.twos_.assign(65536 / 64, 0);
        list_.twos_[key / 64] |= std::uint64_t{1} << (key % 64);
        break;
      case 3: list_.threes_.push_back(key); break;
      default: list_.fours_.push_back(key); break;
    }
  }

  MaskList& list_;
  MaskListener& listener_;
  std::size_t threes_ = 0, fours_ = 0, sides_ = 0, bytes_ = 0;
};

namespace {

// Drops the CRs and 0x1A bytes of text[begin, end) in place; returns how
// many bytes are left there.
std::size_t drop_in_place(std::string& text, std::size_t begin, std::size_t end) {
  char* const first = text.data() + begin;
  return static_cast<std::size_t>(std::remove_if(first, text.data() + end, dropped) - first);
}

// A record's size byte.
char size_byte(std::size_t size, std::size_t side) { return static_cast<char>(std::min(size, side)); }

}  // namespace

MaskList MaskList::of_file(std::string file, MaskListener& listener) {
  // Every line ends in an LF, so the last one too has a byte to spare for
  // its record's size byte.
  MaskList list;
  list.source_bytes_ = file.size();
  // Room for an LF at the end, so that the last line too has a byte to
  // spare for its record's size byte, and for the padding behind the
  // records: made before anything else takes room, should the string move.
  file.reserve(file.size() + 1 + kMaskPadding);
  if (!file.empty() && file.back() != '\n') file.push_back('\n');
  Builder builder(list, listener);
  for_each_line(file, [&](std::size_t begin, std::size_t end) {
    const std::string_view line = std::string_view(file).substr(begin, end - begin);
    const std::size_t size = mask_size(line);
    if (size == 0) return;
    char head[kMaskStretchReach];
    std::size_t kept = 0;
    for (std::size_t i = 0; kept < std::min(size, kMaskStretchReach); ++i) {
      if (!dropped(line[i])) head[kept++] = line[i];
    }
    builder.count(size, std::string_view(head, kept));
  });
  builder.reserve();
  // Records are written behind the line being read: a record takes no more
  // room than the line, its LF included.
  std::size_t written = 0;
  for_each_line(file, [&](std::size_t begin, std::size_t end) {
    if (mask_size(std::string_view(file).substr(begin, end - begin)) <= 2) return;
    const std::size_t size = drop_in_place(file, begin, end);
    builder.add(std::string_view(file.data() + begin, size), written);
    if (size <= kMaskLongestKey) return;
    std::memmove(file.data() + written + 1, file.data() + begin, size);
    file[written] = size_byte(size, kSideSize);
    written += 1 + size;
  });
  list.records_end_ = written;
  file.resize(std::max(file.size(), written + kMaskPadding));
  // A file of mostly short masks or other lines leaves most of its buffer
  // unused: given back, when the copy this takes is small beside it.
  if (file.capacity() >= (std::size_t{64} << 10) && written + kMaskPadding <= file.capacity() / 4) {
    file.resize(written + kMaskPadding);
    file.shrink_to_fit();
  }
  list.buffer_ = std::move(file);
  builder.finish();
  return list;
}

MaskList MaskList::of_masks(const std::vector<std::string>& masks, MaskListener& listener) {
  MaskList list;
  Builder builder(list, listener);
  for (const std::string& m : masks) {
    if (m.empty()) continue;
    builder.count(m.size(), std::string_view(m).substr(0, kMaskStretchReach));
    list.source_bytes_ += m.size() + 1;
    if (m.find_first_of("\r\n\x1a") != std::string::npos) list.within_lines_ = false;
  }
  list.buffer_.resize(builder.record_bytes() + kMaskPadding);
  builder.reserve();
  std::size_t written = 0;
  for (const std::string& m : masks) {
    if (m.size() <= 2) continue;
    builder.add(m, written);
    if (m.size() <= kMaskLongestKey) continue;
    list.buffer_[written] = size_byte(m.size(), kSideSize);
    std::memcpy(list.buffer_.data() + written + 1, m.data(), m.size());
    written += 1 + m.size();
  }
  list.records_end_ = written;
  builder.finish();
  return list;
}

std::vector<std::string> MaskList::distinct() const {
  std::vector<std::string> masks;
  for (unsigned c = 0; c < 256; ++c) {
    if (singles_[c]) masks.emplace_back(1, static_cast<char>(c));
  }
  for_each_two([&masks](std::uint32_t p) {
    masks.push_back({static_cast<char>(p >> 8), static_cast<char>(p & 0xFF)});
  });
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
