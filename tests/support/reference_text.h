// Byte-by-byte and line-by-line reference implementations of the line
// classification, for checking the SIMD searches in the unit tests and the
// fuzz target.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/alike_lines.h"
#include "text/line_form.h"

namespace logweed::reference {

// The first byte at or behind from that is a 0x1A or a CR without an LF
// behind it (the end of the text when none is); lines counts the LFs passed.
inline std::size_t first_irregular(std::string_view t, std::size_t from, std::size_t& lines) {
  lines = 0;
  for (std::size_t k = from; k < t.size(); ++k) {
    if (t[k] == 0x1A || (t[k] == '\r' && (k + 1 >= t.size() || t[k + 1] != '\n'))) return k;
    lines += t[k] == '\n';
  }
  return t.size();
}

// The run of plain lines from pos on that hold the stretch at its place,
// read a line at a time.
inline text::AlikeRun alike_run(std::string_view t, std::size_t pos, const text::LineStretch& st) {
  text::AlikeRun run{pos, 0, false};
  for (std::size_t b = pos;;) {
    if (b + st.at + 16 > t.size()) return run;
    if (t.compare(b + st.at, st.size, std::string_view(st.want, st.size)) != 0) {
      run.unlike = true;
      return run;
    }
    const std::size_t lf = t.find('\n', b);
    if (lf == std::string_view::npos || !text::is_plain_line(t.substr(b, lf + 1 - b))) return run;
    b = lf + 1;
    run.end = b;
    ++run.lines;
  }
}

}  // namespace logweed::reference
