// Drawing the virtual screen on the terminal with ANSI/VT sequences.
#include "screen/renderer.h"

#include <algorithm>
#include <array>

#include "platform/clock.h"
#include "platform/job_control.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "screen/cp437.h"

namespace logweed {

namespace {

// About 30 frames per second, so a run that updates a field for every log
// line does not spend its time writing to the terminal.
constexpr std::int64_t kFrameIntervalMs = 33;

constexpr std::string_view kResetColours = "\x1b[0m";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";
// Row 999 is clamped to the terminal's bottom row; the newline then scrolls
// the display up one line so the shell prompt appears below it.
constexpr std::string_view kRestoreSequence = "\x1b[0m\x1b[?25h\x1b[999;1H\r\n";
// Designate G0 as the VT100 line-drawing set, and back to ASCII.
constexpr std::string_view kLineDrawingOn = "\x1b(0";
constexpr std::string_view kLineDrawingOff = "\x1b(B";

// PC colour numbers (blue 1, green 2, cyan 3, red 4, ...) to ANSI ones (red 1, green 2, ...).
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

void append_number(std::string& out, int n) { out += std::to_string(n); }

void append_cursor_to(std::string& out, int row, int col) {
  out += "\x1b[";
  append_number(out, row + 1);
  out += ';';
  append_number(out, col + 1);
  out += 'H';
}

// A visually empty cell: blank, NUL or 0xFF on a black background.
bool shows_nothing(const Cell& cell) {
  return (cell.ch == ' ' || cell.ch == 0x00 || cell.ch == 0xFF) && (cell.attr & 0x70) == 0;
}

int visible_rows(const Toolkit& tk) { return std::min(tk.screen_rows, tk.term_rows); }
int visible_cols(const Toolkit& tk) { return std::min(tk.screen_cols, tk.term_cols); }

// Moves the cursor to column 0 of a terminal row; beyond the bottom row, a
// newline there scrolls the picture up to make room.
void append_row_below(std::string& out, int term_row, int term_rows) {
  if (term_row < term_rows) {
    append_cursor_to(out, term_row, 0);
  } else {
    append_cursor_to(out, term_rows - 1, 0);
    out += "\r\n";
  }
}

}  // namespace

ScreenOrigin screen_origin(int term_rows, int term_cols, int screen_rows, int screen_cols) {
  return {std::max(0, (term_rows - screen_rows) / 2), std::max(0, (term_cols - screen_cols) / 2)};
}

ScreenOrigin screen_origin(const Toolkit& tk) {
  return screen_origin(tk.term_rows, tk.term_cols, tk.screen_rows, tk.screen_cols);
}

std::string sgr_for(unsigned char attr) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  std::string sgr = "\x1b[0;";
  if (attr & 0x80) sgr += "5;";
  append_number(sgr, (fg < 8 ? 30 : 90) + kAnsiColour[static_cast<std::size_t>(fg & 7)]);
  sgr += ';';
  append_number(sgr, 40 + kAnsiColour[static_cast<std::size_t>(bg)]);
  sgr += 'm';
  return sgr;
}

void render_frame(Toolkit& tk) {
  std::string& out = tk.out;
  out.clear();
  const bool full = tk.shown.size() != tk.cells.size();
  if (full) {
    out += kResetColours;
    out += kClearScreen;
    tk.shown.assign(tk.cells.size(), Cell{});
  }
  const ScreenOrigin origin = screen_origin(tk);
  const int rows = visible_rows(tk);
  const int cols = visible_cols(tk);
  int pen_row = -1, pen_col = -1;  // the terminal's cursor position, -1 unknown
  int pen_attr = -1;
  bool pen_line_drawing = false;
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      const std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(tk.screen_cols) +
                            static_cast<std::size_t>(col);
      const Cell& cell = tk.cells[i];
      if (!full && cell == tk.shown[i]) continue;
      if (row != pen_row || col != pen_col) append_cursor_to(out, origin.row + row, origin.col + col);
      if (cell.attr != pen_attr) {
        out += sgr_for(cell.attr);
        pen_attr = cell.attr;
      }
      if (tk.line_drawing) {
        const Vt100Glyph glyph = cp437_to_vt100(cell.ch);
        if (glyph.line_drawing != pen_line_drawing) {
          out += glyph.line_drawing ? kLineDrawingOn : kLineDrawingOff;
          pen_line_drawing = glyph.line_drawing;
        }
        out += glyph.ch;
      } else {
        append_cp437_utf8(out, cell.ch);
      }
      tk.shown[i] = cell;
      // After the last column the terminal has a pending wrap; harmless, as
      // the next row always starts with an explicit cursor move.
      pen_row = row;
      pen_col = col + 1;
    }
  }
  if (pen_line_drawing) out += kLineDrawingOff;
  if (pen_attr >= 0) out += kResetColours;
  if (tk.bell_pending) {
    out += '\a';
    tk.bell_pending = false;
  }
  if (tk.cursor_visible) {
    append_cursor_to(out, origin.row + std::clamp(tk.cursor_row, 0, rows - 1),
                     origin.col + std::clamp(tk.cursor_col, 0, cols - 1));
    if (tk.shown_cursor != 1) out += kShowCursor;
    tk.shown_cursor = 1;
  } else if (tk.shown_cursor != 0) {
    out += kHideCursor;
    tk.shown_cursor = 0;
  }
  tk.dirty = false;
}

std::string leave_sequence(const Toolkit& tk) {
  const int rows = visible_rows(tk);
  int below = 0;  // first row below all drawn content
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < visible_cols(tk); ++col) {
      if (!shows_nothing(screen_cell(tk, row, col))) {
        below = row + 1;
        break;
      }
    }
  }
  // The last placed cursor counts too: it marks where the program wants the
  // prompt, as under the usage screen.
  below = std::max(below, tk.cursor_row);
  std::string out(kResetColours);
  out += kShowCursor;
  append_row_below(out, screen_origin(tk).row + below, tk.term_rows);
  return out;
}

std::string stop_sequence(const Toolkit& tk) {
  // A frame interrupted midway may have left the line-drawing set selected.
  std::string out(tk.line_drawing ? kLineDrawingOff : "");
  out += kResetColours;
  out += kShowCursor;
  append_row_below(out, screen_origin(tk).row + visible_rows(tk), tk.term_rows);
  return out;
}

std::string_view toolkit_restore_sequence() { return kRestoreSequence; }

void screen_refresh(Toolkit& tk, bool force) {
  if (!tk.terminal) return;
  if (tk.started && platform::take_repaint_request()) {
    // Resumed after Ctrl-Z: the shell has used the terminal; redraw everything.
    tk.shown.clear();
    tk.shown_cursor = -1;
    tk.dirty = true;
    force = true;
  }
  if (!tk.dirty) return;
  const std::int64_t now = platform::monotonic_ms();
  if (!force && tk.last_frame_ms >= 0 && now - tk.last_frame_ms < kFrameIntervalMs) return;
  const platform::TerminalSize size = platform::terminal_size();
  const bool resized = size.rows != tk.term_rows || size.cols != tk.term_cols;
  if (resized) {
    // A resize loses the picture: redraw everything.
    tk.term_rows = size.rows;
    tk.term_cols = size.cols;
    tk.shown.clear();
  }
  if (!tk.started) {
    // From the first frame on, a stop signal must restore the terminal and
    // Ctrl-Z must hand it back to the shell.
    platform::set_terminal_restore(stop_sequence(tk));
    platform::quiet_terminal_input();
    platform::begin_job_control(stop_sequence(tk));
    tk.started = true;
  } else if (resized) {
    platform::set_terminal_restore(stop_sequence(tk));
    platform::set_suspend_bytes(stop_sequence(tk));
  }
  render_frame(tk);
  platform::write_display(tk.out);
  tk.last_frame_ms = now;
}

void toolkit_shutdown(Toolkit& tk) {
  if (!tk.started) return;  // never drawn, or already shut down
  screen_refresh(tk, true);
  platform::write_display(leave_sequence(tk));
  platform::end_job_control();
  platform::restore_terminal_input();
  platform::set_terminal_restore({});
  tk.started = false;
  tk.shown.clear();
  tk.shown_cursor = -1;
}

}  // namespace logweed
