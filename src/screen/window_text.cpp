// Text in the current window: cursor writes with control characters,
// wrapping and scrolling, and writes at fixed positions.
#include <algorithm>

#include "screen/screen_detail.h"
#include "screen/window.h"

namespace logweed {

using namespace screen_detail;

namespace {

constexpr int kTabStop = 8;

// Scrolls the interior up one row, blanking the last row in the text attribute.
void scroll_up(Screen& screen, const Window& w) {
  const int width = interior_width(w);
  const int height = interior_height(w);
  for (int row = 0; row + 1 < height; ++row) {
    for (int col = 0; col < width; ++col) {
      const Cell& below = screen_cell(screen, w.top + 2 + row, w.left + 1 + col);
      put_cell(screen, w.top + 1 + row, w.left + 1 + col, below.ch, below.attr);
    }
  }
  for (int col = 0; col < width; ++col) put_cell(screen, w.top + height, w.left + 1 + col, kBlank, w.text_attr);
}

void line_feed(Screen& screen, Window& w) {
  if (w.cur_row + 1 < interior_height(w))
    ++w.cur_row;
  else
    scroll_up(screen, w);
}

// Writes a cell at the cursor. After a write in the last column the cursor
// sits just past it; the wrap is deferred to the next cell, so text that
// exactly fills the last row does not scroll the window.
void put_at_cursor(Screen& screen, Window& w, unsigned char ch) {
  if (w.cur_col >= interior_width(w)) {
    w.cur_col = 0;
    line_feed(screen, w);
  }
  put_cell(screen, w.top + 1 + w.cur_row, w.left + 1 + w.cur_col, ch, w.text_attr);
  ++w.cur_col;
}

void put_char(Screen& screen, Window& w, unsigned char ch) {
  switch (ch) {
    case '\r': w.cur_col = 0; break;
    case '\n':
      w.cur_col = 0;
      line_feed(screen, w);
      break;
    case '\b':
      if (w.cur_col > 0) --w.cur_col;
      break;
    case '\t': {
      // Blanks up to the next tab stop, as the DOS console expands a tab.
      if (w.cur_col >= interior_width(w)) {
        w.cur_col = 0;
        line_feed(screen, w);
      }
      const int stop = std::min((w.cur_col / kTabStop + 1) * kTabStop, interior_width(w));
      while (w.cur_col < stop) put_at_cursor(screen, w, kBlank);
      break;
    }
    case '\a':
      screen.bell_pending = true;
      screen.dirty = true;
      break;
    default: put_at_cursor(screen, w, ch); break;
  }
}

// The current window, or null when there is none or it has no interior.
Window* text_window(Screen& screen) {
  Window* w = current_window(screen);
  return w && interior_width(*w) > 0 && interior_height(*w) > 0 ? w : nullptr;
}

}  // namespace

void window_goto(Screen& screen, int row, int col) {
  Window* w = text_window(screen);
  if (!w) return;
  w->cur_row = std::clamp(row, 0, interior_height(*w) - 1);
  w->cur_col = std::clamp(col, 0, interior_width(*w) - 1);
}

void window_clear_eol(Screen& screen) {
  Window* w = text_window(screen);
  if (!w) return;
  for (int col = w->cur_col; col < interior_width(*w); ++col)
    put_cell(screen, w->top + 1 + w->cur_row, w->left + 1 + col, kBlank, w->text_attr);
}

void window_write(Screen& screen, std::string_view text) {
  Window* w = text_window(screen);
  if (!w) return;
  for (const char c : text) put_char(screen, *w, static_cast<unsigned char>(c));
}

void window_putc(Screen& screen, unsigned char ch) {
  if (Window* w = text_window(screen)) put_char(screen, *w, ch);
}

void window_write_width(Screen& screen, std::string_view text, int n) {
  if (n <= 0) return;
  window_write(screen, text::cat(text::padded_right(text.substr(0, static_cast<std::size_t>(n)), n)));
}

void window_write_until(Screen& screen, std::string_view text, int last_col) {
  Window* w = text_window(screen);
  if (!w) return;
  last_col = std::min(last_col, interior_width(*w) - 1);
  const int row = w->cur_row;
  for (const char c : text) {
    const auto ch = static_cast<unsigned char>(c);
    if (w->cur_row != row || w->cur_col > last_col) break;
    if (ch == '\t') {
      // Blanks up to the next tab stop, but not past last_col.
      const int stop = std::min((w->cur_col / kTabStop + 1) * kTabStop, last_col + 1);
      while (w->cur_col < stop) put_at_cursor(screen, *w, kBlank);
    } else {
      put_char(screen, *w, ch);
    }
  }
}

void window_centre_line(Screen& screen, std::string_view text) {
  Window* w = text_window(screen);
  if (!w) return;
  const int col = std::max(0, (interior_width(*w) - 1 - static_cast<int>(text.size())) / 2);
  w->cur_col = put_interior_text(screen, *w, w->cur_row, col, w->text_attr, text);
  w->cur_col = std::min(w->cur_col, interior_width(*w));
}

void window_centre_at(Screen& screen, int row, unsigned char attr, std::string_view text) {
  const Window* w = text_window(screen);
  const int length = static_cast<int>(text.size());
  if (!w || length > interior_width(*w)) return;
  put_interior_text(screen, *w, row, interior_width(*w) / 2 - length / 2, attr, text);
}

void window_text_at(Screen& screen, int row, int col, unsigned char attr, std::string_view text) {
  if (const Window* w = text_window(screen)) put_interior_text(screen, *w, row, col, attr, text);
}

void window_repeat_at(Screen& screen, int row, int col, unsigned char attr, unsigned char ch, int n) {
  const Window* w = text_window(screen);
  if (!w || row < 0 || row >= interior_height(*w)) return;
  const int last = std::min(col + n, interior_width(*w));
  for (int c = std::max(col, 0); c < last; ++c) put_cell(screen, w->top + 1 + row, w->left + 1 + c, ch, attr);
}

unsigned char window_attr(const Screen& screen) {
  const Window* w = current_window(screen);
  return w ? w->text_attr : 0x07;
}

void set_window_attr(Screen& screen, unsigned char attr) {
  if (Window* w = current_window(screen)) w->text_attr = attr;
}

}  // namespace logweed
