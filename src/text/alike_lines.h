// Runs of alike lines: plain lines that hold the same bytes at the same
// place, gone over sixty-four bytes at a time.
#pragma once

#include <cstddef>
#include <string_view>

namespace text {

// A stretch of a line's text that lines may share: the bytes want at
// [at, at + size), size 1 to 16, none of them a CR, an LF or a 0x1A.
struct LineStretch {
  std::size_t at = 0;
  std::size_t size = 0;
  char want[16] = {};
};

// How a run of alike lines ended.
struct AlikeRun {
  std::size_t end = 0;    // where the first line not gone over begins
  std::size_t lines = 0;  // the lines gone over
  bool unlike = false;    // that line is whole but lacks the stretch
};

// From pos, a line start, on: goes over the whole plain lines that hold the
// stretch, sixty-four bytes at a time, and stops at the first line
// that does not, is not plain, has no LF or ends too near the text's end
// to be looked at whole.
AlikeRun skip_alike_lines(std::string_view text, std::size_t pos, const LineStretch& stretch);

}  // namespace text
