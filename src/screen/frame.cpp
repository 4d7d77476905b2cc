// The bytes that draw the virtual screen with ANSI/VT sequences.
#include "screen/frame.h"

#include <algorithm>
#include <array>

#include "screen/cp437.h"
#include "text/compose.h"

namespace logweed {

namespace {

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

void append_cursor_to(std::string& out, int row, int col) { text::append(out, "\x1b[", row + 1, ';', col + 1, 'H'); }

// A visually empty cell: blank, NUL or 0xFF on a black background.
bool shows_nothing(const Cell& cell) {
  return (cell.ch == ' ' || cell.ch == 0x00 || cell.ch == 0xFF) && (cell.attr & 0x70) == 0;
}

int visible_rows(const Screen& screen, const TerminalView& view) { return std::min(screen.screen_rows, view.rows); }
int visible_cols(const Screen& screen, const TerminalView& view) { return std::min(screen.screen_cols, view.cols); }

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

ScreenOrigin screen_origin(const Screen& screen, const TerminalView& view) {
  return screen_origin(view.rows, view.cols, screen.screen_rows, screen.screen_cols);
}

std::string sgr_for(unsigned char attr) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  return text::cat("\x1b[0;", attr & 0x80 ? "5;" : "",
                   (fg < 8 ? 30 : 90) + kAnsiColour[static_cast<std::size_t>(fg & 7)], ';',
                   40 + kAnsiColour[static_cast<std::size_t>(bg)], 'm');
}

std::string render_frame(Screen& screen, TerminalView& view) {
  std::string out;
  const bool full = view.shown.size() != screen.cells.size();
  if (full) {
    out += kResetColours;
    out += kClearScreen;
    view.shown.assign(screen.cells.size(), Cell{});
  }
  const ScreenOrigin origin = screen_origin(screen, view);
  const int rows = visible_rows(screen, view);
  const int cols = visible_cols(screen, view);
  int pen_row = -1, pen_col = -1;  // the terminal's cursor position, -1 unknown
  int pen_attr = -1;
  bool pen_line_drawing = false;
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      const std::size_t i =
          static_cast<std::size_t>(row) * static_cast<std::size_t>(screen.screen_cols) + static_cast<std::size_t>(col);
      const Cell& cell = screen.cells[i];
      if (!full && cell == view.shown[i]) continue;
      if (row != pen_row || col != pen_col) append_cursor_to(out, origin.row + row, origin.col + col);
      if (cell.attr != pen_attr) {
        out += sgr_for(cell.attr);
        pen_attr = cell.attr;
      }
      if (view.line_drawing) {
        const Vt100Glyph glyph = cp437_to_vt100(cell.ch);
        if (glyph.line_drawing != pen_line_drawing) {
          out += glyph.line_drawing ? kLineDrawingOn : kLineDrawingOff;
          pen_line_drawing = glyph.line_drawing;
        }
        out += glyph.ch;
      } else {
        append_cp437_utf8(out, cell.ch);
      }
      view.shown[i] = cell;
      // After the last column the terminal has a pending wrap; harmless, as
      // the next row always starts with an explicit cursor move.
      pen_row = row;
      pen_col = col + 1;
    }
  }
  if (pen_line_drawing) out += kLineDrawingOff;
  if (pen_attr >= 0) out += kResetColours;
  if (screen.bell_pending) {
    out += '\a';
    screen.bell_pending = false;
  }
  if (screen.cursor_visible) {
    append_cursor_to(out, origin.row + std::clamp(screen.cursor_row, 0, rows - 1),
                     origin.col + std::clamp(screen.cursor_col, 0, cols - 1));
    if (view.shown_cursor != 1) out += kShowCursor;
    view.shown_cursor = 1;
  } else if (view.shown_cursor != 0) {
    out += kHideCursor;
    view.shown_cursor = 0;
  }
  screen.dirty = false;
  return out;
}

std::string leave_sequence(const Screen& screen, const TerminalView& view) {
  const int rows = visible_rows(screen, view);
  const int cols = visible_cols(screen, view);
  int below = 0;  // first row below all drawn content
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      if (!shows_nothing(screen_cell(screen, row, col))) {
        below = row + 1;
        break;
      }
    }
  }
  // The last placed cursor counts too: it marks where the program wants the
  // prompt, as under the usage screen.
  below = std::max(below, screen.cursor_row);
  std::string out(kResetColours);
  out += kShowCursor;
  append_row_below(out, screen_origin(screen, view).row + below, view.rows);
  return out;
}

std::string stop_sequence(const Screen& screen, const TerminalView& view) {
  // A frame interrupted midway may have left the line-drawing set selected.
  std::string out(view.line_drawing ? kLineDrawingOff : "");
  out += kResetColours;
  out += kShowCursor;
  append_row_below(out, screen_origin(screen, view).row + visible_rows(screen, view), view.rows);
  return out;
}

std::string_view toolkit_restore_sequence() { return kRestoreSequence; }

}  // namespace logweed
