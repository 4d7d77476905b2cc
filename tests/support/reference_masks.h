// Reference implementations of mask file parsing and mask matching, for
// checking the fast matcher in the unit tests and the fuzz target.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace logweed::reference {

// One mask per line that starts with a printable character (a blank too),
// CR and 0x1A bytes dropped as in text mode.
inline std::vector<std::string> masks_of(std::string_view text) {
  std::vector<std::string> masks;
  std::string clean;
  for (char c : text) {
    if (c != '\r' && c != 0x1A) clean.push_back(c);
  }
  std::size_t at = 0;
  while (at <= clean.size()) {
    std::size_t lf = clean.find('\n', at);
    if (lf == std::string::npos) lf = clean.size();
    const std::string line = clean.substr(at, lf - at);
    if (!line.empty() && static_cast<unsigned char>(line[0]) >= 32 && static_cast<unsigned char>(line[0]) <= 126)
      masks.push_back(line);
    at = lf + 1;
  }
  return masks;
}

// Whether any mask occurs in the line.
inline bool any_mask_in(const std::vector<std::string>& masks, std::string_view line) {
  for (const std::string& m : masks) {
    if (!m.empty() && line.find(m) != std::string_view::npos) return true;
  }
  return false;
}

// For each place of text (and its end), where the first occurrence of any
// mask at or behind it begins.
inline std::vector<std::size_t> first_occurrences(const std::vector<std::string>& masks, std::string_view text) {
  std::vector<std::size_t> first(text.size() + 1, std::string_view::npos);
  for (const std::string& m : masks) {
    for (std::size_t at = text.find(m); at != std::string_view::npos; at = text.find(m, at + 1)) {
      first[at] = std::min(first[at], at);
    }
  }
  for (std::size_t from = text.size(); from-- > 0;) first[from] = std::min(first[from], first[from + 1]);
  return first;
}

}  // namespace logweed::reference
