// Window frames: opening, releasing and moving windows, and drawing on and
// around the border.
#include <algorithm>

#include "screen/screen_detail.h"
#include "screen/window.h"

namespace logweed {

using namespace screen_detail;

namespace {

constexpr int kGrowingFlag = 128;
constexpr int kGrowStepMs = 20;

struct Rect {
  int top, left, bottom, right;
  friend bool operator==(const Rect&, const Rect&) = default;
};

Rect rect_of(const Window& w) { return {w.top, w.left, w.bottom, w.right}; }

// Copies a rectangle's cells row by row; off-screen cells read as blanks.
std::vector<Cell> copy_cells(const Screen& screen, const Rect& r) {
  std::vector<Cell> cells;
  cells.reserve(static_cast<std::size_t>(std::max(0, (r.bottom - r.top + 1) * (r.right - r.left + 1))));
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int col = r.left; col <= r.right; ++col) cells.push_back(screen_cell(screen, row, col));
  }
  return cells;
}

void paste_cells(Screen& screen, const Rect& r, const std::vector<Cell>& cells) {
  std::size_t i = 0;
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int col = r.left; col <= r.right; ++col, ++i) {
      if (i < cells.size()) put_cell(screen, row, col, cells[i].ch, cells[i].attr);
    }
  }
}

// A bordered box with its interior cleared.
void draw_box(Screen& screen, const Rect& r, const BoxChars& box, unsigned char border_attr, unsigned char text_attr) {
  for (int row = r.top; row <= r.bottom; ++row) {
    const bool edge_row = row == r.top || row == r.bottom;
    for (int col = r.left; col <= r.right; ++col) {
      const bool edge_col = col == r.left || col == r.right;
      unsigned char ch = kBlank;
      if (edge_row && edge_col) {
        if (row == r.top)
          ch = col == r.left ? box.top_left : box.top_right;
        else
          ch = col == r.left ? box.bottom_left : box.bottom_right;
      } else if (edge_row) {
        ch = box.horizontal;
      } else if (edge_col) {
        ch = box.vertical;
      }
      put_cell(screen, row, col, ch, edge_row || edge_col ? border_attr : text_attr);
    }
  }
}

// The growing open: a box grows from the window's centre by a row and two
// columns per side each step, stopping one step short of the full window.
// Each step is held for the screen's viewer, if it has one.
void grow(Screen& screen, const Rect& full, const BoxChars& box, unsigned char border_attr, unsigned char text_attr) {
  const int centre_row = (full.top + full.bottom) / 2;
  const int centre_col = (full.left + full.right) / 2;
  for (int step = 1;; ++step) {
    const Rect r{std::max(full.top, centre_row - step), std::max(full.left, centre_col - 2 * step),
                 std::min(full.bottom, centre_row + step), std::min(full.right, centre_col + 2 * step)};
    if (r == full) return;
    draw_box(screen, r, box, border_attr, text_attr);
    if (screen.hold_picture) screen.hold_picture(screen, kGrowStepMs);
  }
}

// The tee character joining a horizontal line of one box kind to a side
// border.
unsigned char tee(bool left_side, int border_box, int line_box) {
  const bool double_border = border_box == 1;
  const bool double_line = line_box == 1;
  if (left_side) {
    if (double_border) return double_line ? 0xCC : 0xC7;  // ╠ ╟
    return double_line ? 0xC6 : 0xC3;                     // ╞ ├
  }
  if (double_border) return double_line ? 0xB9 : 0xB6;  // ╣ ╢
  return double_line ? 0xB5 : 0xB4;                     // ╡ ┤
}

void put_border_text(Screen& screen, const Window& w, int col, std::string_view text, unsigned char attr) {
  for (const char c : text) put_cell(screen, w.top, col++, static_cast<unsigned char>(c), attr);
}

}  // namespace

void window_open(Screen& screen, int top, int left, int bottom, int right, int box, unsigned char border_attr,
                 unsigned char text_attr) {
  Window w;
  w.top = top;
  w.left = left;
  w.bottom = bottom;
  w.right = right;
  w.box = box & ~kGrowingFlag;
  w.border_attr = border_attr;
  w.text_attr = text_attr;
  w.under = copy_cells(screen, rect_of(w));
  const BoxChars& chars = box_chars(w.box);
  if (box & kGrowingFlag) grow(screen, rect_of(w), chars, border_attr, text_attr);
  draw_box(screen, rect_of(w), chars, border_attr, text_attr);
  screen.windows.push_back(std::move(w));
}

void window_open_centred(Screen& screen, int top, int left, int bottom, int right, int box, unsigned char border_attr,
                         unsigned char text_attr) {
  const int span = right - left;
  const int centred_left = (screen.screen_cols - span - 1) / 2;
  window_open(screen, top, centred_left, bottom, centred_left + span, box, border_attr, text_attr);
}

void window_release(Screen& screen) {
  if (!screen.windows.empty()) screen.windows.pop_back();
}

void window_move(Screen& screen, int row, int col) {
  Window* w = current_window(screen);
  if (!w) return;
  const Rect from = rect_of(*w);
  const std::vector<Cell> image = copy_cells(screen, from);
  paste_cells(screen, from, w->under);
  w->bottom += row - w->top;
  w->right += col - w->left;
  w->top = row;
  w->left = col;
  // Save the cells under the new position only after restoring the old
  // ones, so an overlap with the old position is saved as it was before the
  // window.
  w->under = copy_cells(screen, rect_of(*w));
  paste_cells(screen, rect_of(*w), image);
}

void window_title(Screen& screen, std::string_view text, unsigned char attr) {
  const Window* w = current_window(screen);
  if (!w) return;
  const int room = w->right - w->left - 1;  // excluding the corners
  if (room <= 0) return;
  text = text.substr(0, static_cast<std::size_t>(room));
  const int width = w->right - w->left + 1;
  put_border_text(screen, *w, w->left + (width - static_cast<int>(text.size())) / 2, text, attr);
}

void window_border_text(Screen& screen, std::string_view text, int offset, unsigned char attr) {
  const Window* w = current_window(screen);
  if (!w || offset < 0) return;
  const int start = w->left + offset;
  if (start + static_cast<int>(text.size()) - 1 > w->right) return;
  put_border_text(screen, *w, start, text, attr);
}

void window_shadow(Screen& screen, unsigned char attr) {
  const Window* w = current_window(screen);
  if (!w) return;
  // The window's outline offset one row down and two columns right; only
  // the two columns on the right and the row below are visible.
  auto recolour = [&screen, attr](int row, int col) {
    if (on_screen(screen, row, col)) put_cell(screen, row, col, screen_cell(screen, row, col).ch, attr);
  };
  for (int row = w->top + 1; row <= w->bottom + 1; ++row) {
    recolour(row, w->right + 1);
    recolour(row, w->right + 2);
  }
  for (int col = w->left + 2; col <= w->right; ++col) recolour(w->bottom + 1, col);
}

void window_divider(Screen& screen, int row, int col, int length, int box, unsigned char attr) {
  const Window* w = current_window(screen);
  if (!w || row < 0 || row >= interior_height(*w) || length <= 0) return;
  const int width = interior_width(*w);
  const int first = std::max(col, 0);
  const int last = std::min(col + length - 1, width - 1);
  if (first > last) return;
  const int screen_row = w->top + 1 + row;
  const unsigned char line = box_chars(box).horizontal;
  for (int c = first; c <= last; ++c) put_cell(screen, screen_row, w->left + 1 + c, line, attr);
  // An end that reaches a side of the interior joins that border with a tee.
  if (first == 0) put_cell(screen, screen_row, w->left, tee(true, w->box, box), attr);
  if (last == width - 1) put_cell(screen, screen_row, w->right, tee(false, w->box, box), attr);
}

}  // namespace logweed
