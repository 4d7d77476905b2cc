// The text-window toolkit: a virtual text screen of cells (a code page 437
// character and an attribute byte) with the window operations the program
// draws with, rendered to the terminal with ANSI/VT sequences.
//
// The virtual screen is authoritative; the terminal is updated from it with
// changed cells only, at a bounded frame rate, and always before a pause
// and at the end. The screen is the PC's 80 by 25, centred on a larger
// terminal; a smaller one shows its top-left part. When standard output is
// not a terminal, or TERM is unset, empty or "dumb", nothing is drawn and
// pauses return immediately.
//
// Positions are (row, column) from 0. Window positions are relative to the
// interior top-left corner of the current (most recently opened) window.
// Attributes: background in the high nibble, foreground in the low nibble,
// bit 7 blinks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace logweed {

struct Cell {
  unsigned char ch = ' ';
  unsigned char attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Window {
  int top = 0, left = 0, bottom = 0, right = 0;  // screen coordinates of the border
  int box = 0;                                   // 0 single line, 1 double line
  unsigned char border_attr = 0x07;
  unsigned char text_attr = 0x07;  // window_attr
  int cur_row = 0, cur_col = 0;    // the window cursor, in interior coordinates
  std::vector<Cell> under;         // the cells the window covers, restored on a move
};

struct Toolkit {
  // Set by TcxlInit.
  int screen_rows = 25;
  int screen_cols = 80;
  bool desqview_present = false;
  char time_separator = ':';

  // Drawing on a terminal; off for cron, pipes and tests.
  bool terminal = false;
  bool exploding_pauses = true;  // pauses actually sleep (only on a terminal)
  // Draw box lines and shades with the VT100 line-drawing set, for a
  // non-UTF-8 locale; otherwise every cell is sent as UTF-8.
  bool line_drawing = false;

  std::vector<Cell> cells;  // screen_rows * screen_cols
  std::vector<Window> windows;
  int cursor_row = 0, cursor_col = 0;
  bool cursor_visible = true;
  // Set by any change to a cell, the cursor or the bell; cleared by a frame.
  // Invariant: false means the terminal already shows what the cells hold.
  bool dirty = false;
  bool bell_pending = false;  // a bell was written but not yet sent

  // Renderer state.
  std::vector<Cell> shown;  // what the terminal shows; empty until the first frame
  std::int64_t last_frame_ms = -1;
  int term_rows = 25, term_cols = 80;
  bool started = false;  // terminal set up for drawing
  std::string out;       // bytes of the frame being built
  int shown_cursor = -1;  // cursor as last sent: -1 unknown, 0 hidden, 1 shown
};

// Initialises the toolkit: the 80 by 25 screen, the host facts and the
// terminal. A terminal of 40 columns or fewer is refused: returns false with
// nothing set up, and the program exits with this message on standard error
// and this exit code.
bool TcxlInit(Toolkit& tk);
inline constexpr const char* kRefusedTerminalMessage = "Unsupported 40-column video mode -- exiting!\n";
inline constexpr int kRefusedTerminalExit = 255;

// A virtual screen of the given size that never touches the real terminal
// (for tests).
void toolkit_init_virtual(Toolkit& tk, int rows = 25, int cols = 80);

// Restores the terminal: draws the last frame, resets colours, shows the
// cursor below the display. Idempotent.
void toolkit_shutdown(Toolkit& tk);

// Bytes that restore the terminal, for use in a signal handler.
std::string_view toolkit_restore_sequence();

// Sends the changed cells when a frame is due, or at once with force.
void screen_refresh(Toolkit& tk, bool force = false);

// Absolute screen operations.
void screen_clear(Toolkit& tk, unsigned char attr);
void screen_text_at(Toolkit& tk, int row, int col, unsigned char attr, std::string_view text);
void place_cursor(Toolkit& tk, int row, int col);
void screen_fill(Toolkit& tk, int top, int left, int bottom, int right, unsigned char ch,
                 unsigned char attr);
void cursor_hide(Toolkit& tk);
void cursor_show(Toolkit& tk);
// A screen row as text without trailing blanks (for output without a terminal).
std::string screen_row_text(const Toolkit& tk, int row);
const Cell& screen_cell(const Toolkit& tk, int row, int col);

// Window operations act on the current (most recently opened) window; with
// no window open they do nothing.
//
// Opening saves the cells the window covers and clears the interior in the
// text attribute; box 0 is a single line, 1 a double line; adding 128
// animates the window growing from its centre, a row and two columns per
// side every 20 ms.
void window_open(Toolkit& tk, int top, int left, int bottom, int right, int box,
                 unsigned char border_attr, unsigned char text_attr);
// window_open centred horizontally: the left column becomes
// (screen_cols - (right - left) - 1) / 2, keeping the width.
void window_open_centred(Toolkit& tk, int top, int left, int bottom, int right, int box,
                         unsigned char border_attr, unsigned char text_attr);
// Forgets the window; its image stays on the screen.
void window_release(Toolkit& tk);
// Moves the window's top-left corner to a screen position, restoring what
// was beneath; the window cursor moves with it.
void window_move(Toolkit& tk, int row, int col);
// Writes text centred in the top border, truncated to leave the corners.
void window_title(Toolkit& tk, std::string_view text, unsigned char attr);
// Writes text in the top border from an outer column offset; writes nothing
// if it would extend past the right border column.
void window_border_text(Toolkit& tk, std::string_view text, int offset, unsigned char attr);
// A drop shadow offset one row down and two columns right: the two columns
// right of the window (from its second row) and the row below it (from its
// third column) get attr, keeping their characters. Not moved with the window.
void window_shadow(Toolkit& tk, unsigned char attr);
// A horizontal line of box kind 0 or 1 on an interior row, clipped to the
// interior; an end that reaches a side joins the border with a tee.
void window_divider(Toolkit& tk, int row, int col, int length, int box, unsigned char attr);
// Moves the window cursor, clamped to the interior.
void window_goto(Toolkit& tk, int row, int col);
void window_clear_eol(Toolkit& tk);
// Writes at the window cursor in window_attr, like a DOS console: CR goes to
// column 0, LF to column 0 of the next row, backspace one column left, tab
// pads with blanks to the next multiple of 8, bell rings. Wrapping is
// deferred: a text that fills a row leaves the cursor past its end and
// wraps only on the next character, so filling the last row does not
// scroll; beyond the last row the interior scrolls up.
void window_write(Toolkit& tk, std::string_view text);
void window_printf(Toolkit& tk, const char* format, ...) __attribute__((format(printf, 2, 3)));
void window_putc(Toolkit& tk, unsigned char ch);
// Writes exactly n cells at the cursor: text truncated or blank-padded.
void window_write_width(Toolkit& tk, std::string_view text, int n);
// Like window_write, but stops at window column last_col or at the end of
// the cursor's row.
void window_write_until(Toolkit& tk, std::string_view text, int last_col);
// Writes text on the cursor's row from column (interior width - 1 -
// length) / 2 in window_attr, clipped at the right edge; the cursor ends
// after the text.
void window_centre_line(Toolkit& tk, std::string_view text);
// Writes text from column interior width / 2 - length / 2; nothing when it
// is wider than the interior.
void window_centre_at(Toolkit& tk, int row, unsigned char attr, std::string_view text);
// Writes text at a window position, clipped at the right edge; the cursor
// does not move.
void window_text_at(Toolkit& tk, int row, int col, unsigned char attr, std::string_view text);
void window_printf_at(Toolkit& tk, int row, int col, unsigned char attr, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void window_repeat_at(Toolkit& tk, int row, int col, unsigned char attr, unsigned char ch, int n);
// Flushes the screen, then sleeps; returns at once without a terminal.
void pause_ms(Toolkit& tk, int milliseconds);
// The current window's text attribute (0x07 with no window open).
unsigned char window_attr(const Toolkit& tk);
void set_window_attr(Toolkit& tk, unsigned char attr);

}  // namespace logweed
