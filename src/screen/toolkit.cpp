// Toolkit initialisation and operations on absolute screen positions.
#include "screen/toolkit.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "platform/host_facts.h"
#include "platform/terminal.h"
#include "screen/cp437.h"
#include "screen/toolkit_detail.h"

namespace logweed {

using toolkit_detail::put_cell;

namespace {

// The PC text screen the displays are laid out for.
constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
// DOS refused the 40-column video modes; a terminal this narrow is refused too.
constexpr int kRefusedCols = 40;

}  // namespace

bool TcxlInit(Toolkit& tk) {
  // A terminal that cannot show the display counts as no terminal.
  const bool terminal = platform::output_is_terminal() && platform::terminal_can_show_display();
  platform::TerminalSize size;  // 25 by 80 without a terminal
  if (terminal) {
    size = platform::terminal_size();
    if (size.cols <= kRefusedCols) return false;
  }
  // Always the PC's 80 by 25, centred by the renderer: laid out at a larger
  // terminal's size, the centred title and the fixed Statistics window
  // would drift apart.
  toolkit_init_virtual(tk, kScreenRows, kScreenCols);
  tk.terminal = terminal;
  tk.line_drawing = terminal && !platform::locale_is_utf8();
  tk.term_rows = size.rows;
  tk.term_cols = size.cols;
  // No DESQview, and the time separator for the program's log entries.
  tk.desqview_present = platform::kDesqviewPresent;
  tk.time_separator = platform::kTimeSeparator;
  return true;
}

void toolkit_init_virtual(Toolkit& tk, int rows, int cols) {
  tk = Toolkit{};
  tk.screen_rows = std::max(1, rows);
  tk.screen_cols = std::max(1, cols);
  tk.term_rows = tk.screen_rows;
  tk.term_cols = tk.screen_cols;
  tk.cells.assign(static_cast<std::size_t>(tk.screen_rows) * static_cast<std::size_t>(tk.screen_cols),
                  Cell{});
}

void screen_clear(Toolkit& tk, unsigned char attr) {
  screen_fill(tk, 0, 0, tk.screen_rows - 1, tk.screen_cols - 1, ' ', attr);
  place_cursor(tk, 0, 0);
}

void screen_text_at(Toolkit& tk, int row, int col, unsigned char attr, std::string_view text) {
  for (const char c : text) put_cell(tk, row, col++, static_cast<unsigned char>(c), attr);
}

void place_cursor(Toolkit& tk, int row, int col) {
  if (tk.cursor_row == row && tk.cursor_col == col) return;
  tk.cursor_row = row;
  tk.cursor_col = col;
  tk.dirty = true;
}

void screen_fill(Toolkit& tk, int top, int left, int bottom, int right, unsigned char ch,
                 unsigned char attr) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, tk.screen_rows - 1);
  right = std::min(right, tk.screen_cols - 1);
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) put_cell(tk, row, col, ch, attr);
  }
}

void cursor_hide(Toolkit& tk) {
  if (!tk.cursor_visible) return;
  tk.cursor_visible = false;
  tk.dirty = true;
}

void cursor_show(Toolkit& tk) {
  if (tk.cursor_visible) return;
  tk.cursor_visible = true;
  tk.dirty = true;
}

std::string screen_row_text(const Toolkit& tk, int row) {
  std::string text;
  if (row < 0 || row >= tk.screen_rows) return text;
  int end = tk.screen_cols;
  while (end > 0 && screen_cell(tk, row, end - 1).ch == ' ') --end;
  for (int col = 0; col < end; ++col) append_cp437_utf8(text, screen_cell(tk, row, col).ch);
  return text;
}

const Cell& screen_cell(const Toolkit& tk, int row, int col) {
  static const Cell kOffScreen{};
  if (!toolkit_detail::on_screen(tk, row, col)) return kOffScreen;
  return tk.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(tk.screen_cols) +
                  static_cast<std::size_t>(col)];
}

void pause_ms(Toolkit& tk, int milliseconds) {
  // Whatever was drawn before a pause must be visible during it.
  screen_refresh(tk, true);
  if (tk.terminal && tk.exploding_pauses && milliseconds > 0) platform::sleep_ms(milliseconds);
}

unsigned char window_attr(const Toolkit& tk) {
  const Window* w = toolkit_detail::current_window(tk);
  return w ? w->text_attr : 0x07;
}

void set_window_attr(Toolkit& tk, unsigned char attr) {
  if (Window* w = toolkit_detail::current_window(tk)) w->text_attr = attr;
}

}  // namespace logweed
