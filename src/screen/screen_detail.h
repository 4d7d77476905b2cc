// Cell and window helpers internal to the screen's source files; callers
// use screen.h and window.h.
#pragma once

#include <algorithm>
#include <string_view>

#include "screen/screen.h"

namespace logweed::screen_detail {

// Code page 437 box characters.
inline constexpr unsigned char kBlank = ' ';

struct BoxChars {
  unsigned char top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};
inline constexpr BoxChars kSingleBox = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
inline constexpr BoxChars kDoubleBox = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
// Box 1 is the double line; any other box number draws the single line.
inline const BoxChars& box_chars(int box) { return box == 1 ? kDoubleBox : kSingleBox; }

inline bool on_screen(const Screen& screen, int row, int col) {
  return row >= 0 && row < screen.screen_rows && col >= 0 && col < screen.screen_cols;
}

inline Cell& cell_ref(Screen& screen, int row, int col) {
  return screen.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(screen.screen_cols) +
                      static_cast<std::size_t>(col)];
}

// Writes one cell, ignoring off-screen positions. Only an actual change
// marks the screen dirty, so rewriting the same text costs no frame.
inline void put_cell(Screen& screen, int row, int col, unsigned char ch, unsigned char attr) {
  if (!on_screen(screen, row, col)) return;
  Cell& cell = cell_ref(screen, row, col);
  if (cell.ch == ch && cell.attr == attr) return;
  cell.ch = ch;
  cell.attr = attr;
  screen.dirty = true;
}

inline Window* current_window(Screen& screen) { return screen.windows.empty() ? nullptr : &screen.windows.back(); }
inline const Window* current_window(const Screen& screen) {
  return screen.windows.empty() ? nullptr : &screen.windows.back();
}

// Interior size; 0 for a window too small to have an interior.
inline int interior_width(const Window& w) { return std::max(0, w.right - w.left - 1); }
inline int interior_height(const Window& w) { return std::max(0, w.bottom - w.top - 1); }

// Writes text on one interior row from a window column in one attribute,
// clipped to the interior. Returns the column after the last cell written.
inline int put_interior_text(Screen& screen, const Window& w, int row, int col, unsigned char attr,
                             std::string_view text) {
  const int width = interior_width(w);
  if (row < 0 || row >= interior_height(w)) return col;
  for (const char c : text) {
    if (col >= width) break;
    if (col >= 0) put_cell(screen, w.top + 1 + row, w.left + 1 + col, static_cast<unsigned char>(c), attr);
    ++col;
  }
  return col;
}

}  // namespace logweed::screen_detail
