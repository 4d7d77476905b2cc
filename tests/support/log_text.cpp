/*
 * Brings log text into forms that tests can compare: plain lines, CRLF text, text with its memory
 * figures masked, and one number for a whole file. Both masking functions work through
 * mask_figures(), and fingerprint() hashes the masked text, so files that differ only in figures
 * masked there give the same number.
 */
#include "support/log_text.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "support/test_files.h"

namespace logweed::test_support {

std::vector<std::string> text_lines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : bytes) {
    // Dropped wherever they stand, not just at a line's end: "a\r\nb" and a final 0x1A give "a"
    // and "b".
    if (c == '\r' || c == 0x1A) continue;
    if (c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  // A last line without a newline counts, but a final newline starts no further line: "a\n" is one
  // line.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

namespace {

// # in place of the run of digits right before each of the labels, in
// the text from `from` on.
std::string mask_figures(std::string text, std::size_t from, std::initializer_list<std::string_view> labels) {
  const std::string tail = text.substr(from);
  text.resize(from);
  std::vector<std::size_t> next;  // each label's next place in the tail
  for (std::string_view label : labels) next.push_back(tail.find(label));
  std::size_t at = 0;
  for (;;) {
    const auto first = std::min_element(next.begin(), next.end());
    const std::size_t hit = *first;
    if (hit == std::string::npos) break;
    const std::string_view label = labels.begin()[first - next.begin()];
    // Steps back over the digits, but not past the end of the previous label: in "12 bytes
    // available" hit is 2, digits becomes 0 and the text reads "# bytes available". A label with
    // no digits before it gets no #.
    std::size_t digits = hit;
    while (digits > at && tail[digits - 1] >= '0' && tail[digits - 1] <= '9') --digits;
    text.append(tail, at, digits - at);
    if (digits < hit) text += '#';
    text.append(label);
    at = hit + label.size();
    // Only labels whose place has been passed are looked for again; one that is not found stays at
    // npos and costs no further search.
    for (std::size_t k = 0; k < next.size(); ++k) {
      if (next[k] != std::string::npos && next[k] < at) next[k] = tail.find(labels.begin()[k], at);
    }
  }
  text.append(tail, at, std::string::npos);
  return text;
}

}  // namespace

std::string without_memory_figures(std::string text) {
  return mask_figures(std::move(text), 0, {" bytes available", " bytes desired"});
}

std::string mask_memory_figures(std::string text) {
  // Only the last 65536 bytes are masked: in a text of 100000 bytes the search starts at 34464,
  // and earlier figures stay as they are.
  const std::size_t tail_from = text.size() > (1u << 16) ? text.size() - (1u << 16) : 0;
  return mask_figures(std::move(text), tail_from, {" bytes available"});
}

std::uint64_t fingerprint(const std::string& path) {
  // A missing file gives 0, while an empty one gives the starting value of h.
  if (!exists(path)) return 0;
  const std::string text = mask_memory_figures(slurp(path));
  // FNV-1a over 8-byte words, then the length: a change of any byte shows.
  std::uint64_t h = 1469598103934665603ull;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    // Copied with memcpy because the text need not be aligned for a 64-bit read. Of 20 bytes, two
    // words are taken here and the last four bytes singly below.
    std::memcpy(&w, text.data() + i, 8);
    h = (h ^ w) * 1099511628211ull;
    // A multiplication carries changes only towards higher bits; the shift brings them back down.
    h ^= h >> 29;
  }
  for (; i < text.size(); ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
  return h ^ (text.size() * 0x9E3779B97F4A7C15ull);
}

}  // namespace logweed::test_support
