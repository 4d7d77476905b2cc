#include "logformat/lines_from_the_end.h"

#include <algorithm>
#include <cstring>

namespace logweed {

bool LinesFromTheEnd::next(std::uint64_t& offset, std::string_view& raw) {
  if (line_end_ == 0) return false;
  const std::uint64_t start = start_of_line_before(line_end_ - 1);
  const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(line_end_ - start, first_piece_));
  if (start + size <= hi_) {
    raw = std::string_view(block_.data() + (start - lo_), size);
  } else {  // a line longer than a block: its first bytes read on their own
    piece_.resize(size);
    piece_.resize(read_(start, piece_.data(), size));
    raw = std::string_view(piece_.data(), piece_.size());
  }
  offset = start;
  line_end_ = start;
  return true;
}

// The start of the line holding the byte before `before`: just past the
// last LF before it, or 0.
std::uint64_t LinesFromTheEnd::start_of_line_before(std::uint64_t before) {
  for (;;) {
    if (before > lo_) {
      const std::size_t n = static_cast<std::size_t>(std::min(before, hi_) - lo_);
      if (const void* lf = ::memrchr(block_.data(), '\n', n))
        return lo_ + static_cast<std::uint64_t>(static_cast<const char*>(lf) - block_.data()) + 1;
    }
    if (lo_ == 0) return 0;
    hi_ = lo_;
    lo_ = hi_ - std::min<std::uint64_t>(hi_, block_.size());
    const std::size_t want = static_cast<std::size_t>(hi_ - lo_);
    const std::size_t got = read_(lo_, block_.data(), want);
    // A log cut short meanwhile reads as ending in blanks; the run checks
    // that it was not.
    std::fill(block_.begin() + static_cast<std::ptrdiff_t>(got), block_.begin() + static_cast<std::ptrdiff_t>(want),
              ' ');
    before = hi_;
  }
}

}  // namespace logweed
