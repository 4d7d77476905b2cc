// The line walker: iterates over the lines of a block using bitmaps of its
// LFs and of its non-plain bytes (a SIMD movemask scan).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace logweed::text {

// Iterates over a block of lines (as InFile::next_lines returns it),
// reporting for each line whether it is plain. The LFs and the non-plain
// bytes are first marked in two bitmaps, 16 KiB of the block at a time and
// 64 bytes per SIMD step, so each line then costs a few bit operations
// (countr_zero) rather than a scan of its own.
class LineWalker {
 public:
  explicit LineWalker(std::string_view lines) : text_(lines) { mark(0); }
  LineWalker(const LineWalker&) = delete;
  LineWalker& operator=(const LineWalker&) = delete;

  // The next line as [begin, end) of the block, and whether it is plain (see
  // is_plain_line). False after the last line.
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

  // Continues at pos, a line start at or after position().
  void resume_at(std::size_t pos);
  // Start of the next line.
  [[nodiscard]] std::size_t position() const { return pos_; }

 private:
  static constexpr std::size_t kWords = 256;
  void mark(std::size_t from);

  std::string_view text_;
  std::uint64_t lf_[kWords];   // bit set for each LF in the window
  std::uint64_t bad_[kWords];  // bit set for each non-plain byte in the window
  std::size_t window_ = 0;     // block offset of the marked window
  std::size_t words_ = 0;      // window length in 64-byte words
  std::size_t pos_ = 0;        // start of the next line
};

}  // namespace logweed::text
