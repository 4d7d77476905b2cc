// The line walker: a piece of whole lines gone through line by line on bit
// tables of its LFs and of the bytes that keep a line from being plain.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace text {

// Goes through a piece of whole lines (as InFile::next_lines hands them
// out) line by line, telling of each whether it is a plain line. The LFs
// and the bytes that keep a line from being plain are marked in two bit
// tables first, sixteen KiB of the piece at a time and sixty-four bytes a
// step: a line then costs a few bit operations, not a search of its own.
class LineWalker {
 public:
  explicit LineWalker(std::string_view lines) : text_(lines) { mark(0); }
  LineWalker(const LineWalker&) = delete;
  LineWalker& operator=(const LineWalker&) = delete;

  // The next line as [begin, end) of the piece; plain tells whether it is (see
  // is_plain_line). False behind the last line.
  bool next(std::size_t& begin, std::size_t& end, bool& plain) {
    const std::size_t n = text_.size();
    if (pos_ >= n) return false;
    begin = pos_;
    bool dirty = false;
    const std::size_t rel = pos_ - window_;
    std::size_t word = rel / 64;
    std::uint64_t ahead = ~std::uint64_t{0} << (rel % 64);
    for (;;) {
      const std::uint64_t lfs = lf_[word] & ahead;
      if (lfs != 0) {
        const int k = std::countr_zero(lfs);
        const std::uint64_t upto = k == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << k) - 1;
        dirty |= (bad_[word] & ahead & upto) != 0;
        end = window_ + word * 64 + static_cast<std::size_t>(k) + 1;
        plain = !dirty;
        pos_ = end;
        if (pos_ == window_ + words_ * 64 && pos_ < n) mark(pos_);
        return true;
      }
      dirty |= (bad_[word] & ahead) != 0;
      ahead = ~std::uint64_t{0};
      if (++word == words_) {
        if (window_ + words_ * 64 >= n) {  // a last line without an LF
          end = pos_ = n;
          plain = false;
          return true;
        }
        mark(window_ + words_ * 64);
        word = 0;
      }
    }
  }

  // Goes on with the line that begins at pos, a line start at or behind
  // the next line.
  void resume_at(std::size_t pos);
  // Where the next line begins.
  std::size_t position() const { return pos_; }

 private:
  static constexpr std::size_t kWords = 256;
  void mark(std::size_t from);

  std::string_view text_;
  std::uint64_t lf_[kWords];   // a bit for each LF of the window
  std::uint64_t bad_[kWords];  // and for each byte that keeps its line from being plain
  std::size_t window_ = 0;     // where the window of marked bytes begins
  std::size_t words_ = 0;      // and its length in words of sixty-four bytes
  std::size_t pos_ = 0;        // where the next line begins
};

}  // namespace text
