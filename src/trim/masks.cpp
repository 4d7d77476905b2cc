#include "trim/masks.h"

#include <cstring>

#include "main/run_state.h"
#include "platform/fs.h"

std::vector<std::string> parse_masks(std::string_view text) {
  std::vector<std::string> masks;
  std::string line;
  auto take = [&masks](std::string& l) {
    if (!l.empty()) {
      const auto first = static_cast<unsigned char>(l.front());
      if (first >= 32 && first <= 126) masks.push_back(l);
    }
    l.clear();
  };
  for (char c : text) {
    if (c == '\n') {
      take(line);
    } else if (c != '\r' && c != 0x1A) {
      line.push_back(c);
    }
  }
  take(line);
  return masks;
}

namespace {
std::uint32_t pair_of(const char* p) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) << 8 |
         static_cast<unsigned char>(p[1]);
}
}  // namespace

MaskMatcher::MaskMatcher(std::vector<std::string> masks) : masks_(std::move(masks)) {
  pair_seen_.assign(65536 / 64, 0);
  std::vector<std::uint32_t> counts(65537, 0);
  for (const std::string& m : masks_) {
    if (m.size() == 1) {
      single_[static_cast<unsigned char>(m[0])] = true;
      any_single_ = true;
    } else if (m.size() >= 2) {
      ++counts[pair_of(m.data()) + 1];
    }
  }
  for (std::size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
  pair_start_ = counts;
  pair_ids_.assign(counts.back(), 0);
  std::vector<std::uint32_t> fill(counts.begin(), counts.end() - 1);
  for (std::uint32_t id = 0; id < masks_.size(); ++id) {
    const std::string& m = masks_[id];
    if (m.size() < 2) continue;
    const std::uint32_t pair = pair_of(m.data());
    pair_seen_[pair / 64] |= std::uint64_t{1} << (pair % 64);
    pair_ids_[fill[pair]++] = id;
  }
}

bool MaskMatcher::matches(std::string_view line) const {
  if (masks_.empty() || line.empty()) return false;
  const char* p = line.data();
  const std::size_t n = line.size();
  if (any_single_) {
    for (std::size_t i = 0; i < n; ++i) {
      if (single_[static_cast<unsigned char>(p[i])]) return true;
    }
  }
  if (pair_ids_.empty()) return false;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const std::uint32_t pair = pair_of(p + i);
    if ((pair_seen_[pair / 64] >> (pair % 64) & 1) == 0) continue;
    for (std::uint32_t k = pair_start_[pair]; k < pair_start_[pair + 1]; ++k) {
      const std::string& m = masks_[pair_ids_[k]];
      if (m.size() <= n - i && std::memcmp(p + i, m.data(), m.size()) == 0) return true;
    }
  }
  return false;
}

std::size_t load_masks(RunState& run, MaskMatcher& masks) {
  const auto path = platform::path_search("LOGWEED.MSK", platform::SearchFor::ReadableFile);
  if (!path) return 0;
  run.masking = MaskingMode::On;
  // A mask file that cannot be read masks nothing; the kept lines stay.
  const auto text = platform::read_whole_file(*path);
  masks = MaskMatcher(text ? parse_masks(*text) : std::vector<std::string>{});
  return masks.count();
}
