// Skipping runs of "alike" lines: consecutive plain lines that carry the
// same bytes at the same offset (such as the same date). A bitmask scan:
// 64 bytes per step, with SIMD compares and movemask.
#pragma once

#include <cstddef>
#include <string_view>

namespace logweed::text {

// A byte range lines may share: `want` at line offsets [at, at + size),
// size 1 to 16, containing no CR, LF or 0x1A.
struct LineStretch {
  std::size_t at = 0;
  std::size_t size = 0;
  char want[16] = {};
};

// The result of a skip.
struct AlikeRun {
  std::size_t end = 0;    // start of the first line not skipped
  std::size_t lines = 0;  // number of lines skipped
  bool unlike = false;    // that line was compared and lacks the stretch
};

// Skips, from the line start pos, complete plain lines that contain the
// stretch. Stops at the first line that lacks it, is not plain, has no LF,
// or lies too close to the end of text for a full 16-byte compare.
AlikeRun skip_alike_lines(std::string_view text, std::size_t pos, const LineStretch& stretch);

}  // namespace logweed::text
