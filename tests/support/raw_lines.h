// Reassembles a file's lines as the line reader returns them: each line
// complete and raw, however many pieces it came in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/in_file.h"

namespace logweed::test_support {

inline std::vector<std::string> raw_lines(platform::InFile& in) {
  std::vector<std::string> lines;
  std::string_view piece;
  bool open_line = false;  // the last line so far goes on in the next piece
  while (in.next_lines(piece)) {
    std::size_t pos = 0;
    while (pos < piece.size()) {
      const std::size_t lf = piece.find('\n', pos);
      const std::size_t end = lf == std::string_view::npos ? piece.size() : lf + 1;
      if (open_line) {
        lines.back().append(piece.substr(pos, end - pos));
      } else {
        lines.emplace_back(piece.substr(pos, end - pos));
      }
      open_line = lf == std::string_view::npos;
      pos = end;
    }
    open_line = open_line && in.piece_ends_inside_line();
  }
  return lines;
}

}  // namespace logweed::test_support
