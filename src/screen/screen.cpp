// Operations on absolute screen positions.
#include "screen/screen.h"

#include <algorithm>

#include "screen/cp437.h"
#include "screen/screen_detail.h"

namespace logweed {

using screen_detail::put_cell;

// Negative sizes become 0 first, since the cast to size_t would turn them into huge counts. The
// cells' size is read from the two members, so they must stay declared ahead of it.
Screen::Screen(int rows, int cols)
    : screen_rows(std::max(0, rows)),
      screen_cols(std::max(0, cols)),
      cells(static_cast<std::size_t>(screen_rows) * static_cast<std::size_t>(screen_cols)) {}

void screen_clear(Screen& screen, unsigned char attr) {
  screen_fill(screen, 0, 0, screen.screen_rows - 1, screen.screen_cols - 1, ' ', attr);
  place_cursor(screen, 0, 0);
}

void screen_text_at(Screen& screen, int row, int col, unsigned char attr, std::string_view text) {
  // The column runs on past the right edge without wrapping; put_cell has to ignore those
  // positions.
  for (const char c : text) put_cell(screen, row, col++, static_cast<unsigned char>(c), attr);
}

void screen_fill(Screen& screen, int top, int left, int bottom, int right, unsigned char ch, unsigned char attr) {
  // Clipping bounds the loops by the screen. A rectangle wholly outside ends up inverted and draws
  // nothing: on 25 rows, 30 to 40 becomes 30 to 24.
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, screen.screen_rows - 1);
  right = std::min(right, screen.screen_cols - 1);
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) put_cell(screen, row, col, ch, attr);
  }
}

// The position is stored unclamped; render_frame clamps it when drawing. An unchanged position
// leaves dirty alone, so it causes no new frame.
void place_cursor(Screen& screen, int row, int col) {
  if (screen.cursor_row == row && screen.cursor_col == col) return;
  screen.cursor_row = row;
  screen.cursor_col = col;
  screen.dirty = true;
}

void cursor_hide(Screen& screen) {
  if (!screen.cursor_visible) return;
  screen.cursor_visible = false;
  screen.dirty = true;
}

void cursor_show(Screen& screen) {
  if (screen.cursor_visible) return;
  screen.cursor_visible = true;
  screen.dirty = true;
}

const Cell& screen_cell(const Screen& screen, int row, int col) {
  // Static, so that the returned reference outlives the call.
  static const Cell kOffScreen{};
  if (!screen_detail::on_screen(screen, row, col)) return kOffScreen;
  return screen.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(screen.screen_cols) +
                      static_cast<std::size_t>(col)];
}

std::string screen_row_text(const Screen& screen, int row) {
  std::string text;
  if (row < 0 || row >= screen.screen_rows) return text;
  // Only the character counts, not its colours; an all-blank row gives an empty string.
  int end = screen.screen_cols;
  while (end > 0 && screen_cell(screen, row, end - 1).ch == ' ') --end;
  for (int col = 0; col < end; ++col) append_cp437_utf8(text, screen_cell(screen, row, col).ch);
  return text;
}

}  // namespace logweed
