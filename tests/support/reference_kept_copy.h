// A line-at-a-time reference of the kept copy, for holding the batched copy
// (trim/kept_copy.h) against it in the unit tests and the fuzz target: each
// line is looked at alone, its body searched for every mask with
// std::string_view::find, and written or dropped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/reference_masks.h"

namespace logweed::reference {

struct KeptCopyResult {
  std::string out;  // the new log's bytes
  std::int64_t lines_kept = 0;
  std::int64_t lines_masked = 0;
  std::int64_t bytes_masked = 0;       // the masked lines' bytes as the log held them, line ends included
  std::int64_t line_ends_added = 0;    // to a kept last line that had none
  std::int64_t end_bytes_dropped = 0;  // 0x1A bytes of kept lines
};

// Every line of lines (up to and including each LF; a last one may lack
// it), kept as it stands less its 0x1A bytes, or dropped when its body (its
// bytes less the LF, CRs and 0x1A bytes) holds a mask, and counted with all
// its bytes: a masked CR LF line of 40 characters is 42 bytes that left
// the log. A kept last line without an LF gets line_end. masks: nullptr
// when masking is off.
inline KeptCopyResult kept_copy(std::string_view lines, const std::vector<std::string>* masks,
                                std::string_view line_end) {
  KeptCopyResult r;
  for (std::size_t at = 0; at < lines.size();) {
    const std::size_t lf = lines.find('\n', at);
    const bool has_lf = lf != std::string_view::npos;
    const std::size_t end = has_lf ? lf + 1 : lines.size();
    const std::string_view line = lines.substr(at, end - at);
    at = end;
    std::string body;
    for (const char c : has_lf ? line.substr(0, line.size() - 1) : line) {
      if (c != '\r' && c != 0x1A) body.push_back(c);
    }
    if (masks != nullptr && any_mask_in(*masks, body)) {
      ++r.lines_masked;
      r.bytes_masked += static_cast<std::int64_t>(line.size());
      continue;
    }
    ++r.lines_kept;
    for (const char c : line) {
      if (c == 0x1A) {
        ++r.end_bytes_dropped;
      } else {
        r.out.push_back(c);
      }
    }
    if (!has_lf) {
      r.out.append(line_end);
      ++r.line_ends_added;
    }
  }
  return r;
}

}  // namespace logweed::reference
