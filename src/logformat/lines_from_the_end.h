// A log's lines read from its last one up, by offset, a block at a time:
// for the readings that need the lines below a line first (the years of a
// BinkleyTerm-family log), or only the last lines (the form of the last
// year written).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace logweed {

// Reads up to n bytes of the log at offset into buf; fewer only at its end.
using ReadAt = std::function<std::size_t(std::uint64_t offset, char* buf, std::size_t n)>;

// The log's lines from the last up, each as its offset and its first bytes.
class LinesFromTheEnd {
 public:
  LinesFromTheEnd(const ReadAt& read, std::uint64_t end, std::size_t block_size, std::size_t first_piece)
      : read_(read), block_(block_size), first_piece_(first_piece), lo_(end), hi_(end), line_end_(end) {}

  // The next line up: its offset, and its bytes up to its end or its first
  // first_piece bytes (a line longer than the reader's buffer is dated by
  // its first piece). False above the first line.
  bool next(std::uint64_t& offset, std::string_view& raw);

 private:
  std::uint64_t start_of_line_before(std::uint64_t before);

  const ReadAt& read_;
  std::vector<char> block_;
  std::size_t first_piece_;
  std::uint64_t lo_, hi_;  // block_ holds the log's bytes [lo_, hi_)
  std::uint64_t line_end_;
  std::vector<char> piece_;
};

}  // namespace logweed
