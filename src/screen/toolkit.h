// The text-window toolkit: a virtual text screen of cells (a code page 437
// character and an attribute byte) with the window operations the program
// draws with, refreshed onto the terminal with ANSI/VT sequences.
//
// The virtual screen is the truth; the terminal shows it, changed cells
// only, at a bounded rate, and always before a pause and at the end. The
// screen is the PC's 80 by 25, centred on a larger terminal; a smaller one
// shows its top-left part. When standard output is not a terminal, or one
// that cannot show the display (TERM unset, empty or "dumb"), nothing is
// drawn and pauses take no time.
//
// Positions are (row, column) from 0. Window positions count from the
// interior top-left corner of the current window, the last one opened.
// Attributes: background in the high nibble, foreground in the low nibble,
// 128 blinks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Cell {
  unsigned char ch = ' ';
  unsigned char attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Window {
  int top = 0, left = 0, bottom = 0, right = 0;  // screen rows and columns of the border
  int box = 0;                                   // 0 single line, 1 double line
  unsigned char border_attr = 0x07;
  unsigned char text_attr = 0x07;  // window_attr
  int cur_row = 0, cur_col = 0;    // the window cursor, interior positions
  std::vector<Cell> under;         // what the window covers, to uncover it on a move
};

struct Toolkit {
  // Facts known after TcxlInit.
  int screen_rows = 25;
  int screen_cols = 80;
  bool desqview_present = false;
  char time_separator = ':';

  // Drawing on a terminal; off for cron, pipes and tests.
  bool terminal = false;
  bool exploding_pauses = true;  // pauses really wait (only on a terminal)
  // Box lines and shades in the VT100 line-drawing set, for a locale that
  // is not UTF-8; otherwise every cell goes out in UTF-8.
  bool line_drawing = false;

  std::vector<Cell> cells;  // screen_rows * screen_cols
  std::vector<Window> windows;
  int cursor_row = 0, cursor_col = 0;
  bool cursor_visible = true;
  // Set by every change of a cell, the cursor or the bell; cleared by a frame.
  // Invariant: false means the terminal already shows what the cells hold.
  bool dirty = false;
  bool bell_pending = false;  // a bell was written and not yet sent

  // Renderer state.
  std::vector<Cell> shown;  // what the terminal shows; empty until the first frame
  std::int64_t last_frame_ms = -1;
  int term_rows = 25, term_cols = 80;
  bool started = false;  // the terminal has been set up for drawing
  std::string out;       // bytes of the frame being built
  int shown_cursor = -1;  // cursor as last sent: -1 unknown, 0 hidden, 1 shown
};

// Initialises the toolkit: the 80 by 25 screen, the facts and the terminal.
// A terminal of 40 columns or fewer is refused: false, and nothing is set up;
// the program then ends with this message on standard error and this code.
bool TcxlInit(Toolkit& tk);
inline constexpr const char* kRefusedTerminalMessage = "Unsupported 40-column video mode -- exiting!\n";
inline constexpr int kRefusedTerminalExit = 255;

// Same, but never looks at the real terminal: a virtual screen of the given
// size, as the tests use it.
void toolkit_init_virtual(Toolkit& tk, int rows = 25, int cols = 80);

// Leaves the terminal usable: the last frame drawn, colours reset, cursor
// shown and put below the display. Safe to call more than once.
void toolkit_shutdown(Toolkit& tk);

// Bytes that restore the terminal, for a signal handler.
std::string_view toolkit_restore_sequence();

// Draws the changed cells when a frame is due (or always with force).
void screen_refresh(Toolkit& tk, bool force = false);

// Absolute screen operations.
void screen_clear(Toolkit& tk, unsigned char attr);
void screen_text_at(Toolkit& tk, int row, int col, unsigned char attr, std::string_view text);
void place_cursor(Toolkit& tk, int row, int col);
void screen_fill(Toolkit& tk, int top, int left, int bottom, int right, unsigned char ch,
                 unsigned char attr);
void cursor_hide(Toolkit& tk);
void cursor_show(Toolkit& tk);
// A screen row as text, trailing blanks dropped (for output without a terminal).
std::string screen_row_text(const Toolkit& tk, int row);
const Cell& screen_cell(const Toolkit& tk, int row, int col);

// Window operations, all on the current window (the last one opened); with
// no window open they do nothing.
//
// Opening keeps what the window covers and clears the interior in the text
// attribute; box 0 is a single line, 1 a double line, + 128 grows the window
// from its centre, a row and two columns each side every 20 ms.
void window_open(Toolkit& tk, int top, int left, int bottom, int right, int box,
                 unsigned char border_attr, unsigned char text_attr);
// Left column (screen_cols - (right - left) - 1) / 2, the width kept.
void window_open_centred(Toolkit& tk, int top, int left, int bottom, int right, int box,
                         unsigned char border_attr, unsigned char text_attr);
// Drops the window; its image stays on the screen.
void window_release(Toolkit& tk);
// Slides the window's top-left corner to a screen position, uncovering what
// was beneath; its cursor moves with it.
void window_move(Toolkit& tk, int row, int col);
// Centred in the top border, cut short of the corners.
void window_title(Toolkit& tk, std::string_view text, unsigned char attr);
// In the top border from an outer column offset; not written at all when it
// would run past the right border column.
void window_border_text(Toolkit& tk, std::string_view text, int offset, unsigned char attr);
// A drop shadow one row down and two columns right: the two columns right of
// the window (from its second row) and the row below it (from its third
// column) take the attribute, their characters kept. Not moved with the window.
void window_shadow(Toolkit& tk, unsigned char attr);
// A horizontal line of box kind 0 or 1 on an interior row, cut to the
// interior; a side it reaches is joined to the border by a tee.
void window_divider(Toolkit& tk, int row, int col, int length, int box, unsigned char attr);
// The window cursor, kept inside the interior.
void window_goto(Toolkit& tk, int row, int col);
void window_clear_eol(Toolkit& tk);
// Writes at the window cursor in window_attr. CR goes to column 0, LF to
// column 0 of the next row, backspace one column left, tab to the next stop
// of 8 in blanks; bell rings. A text that fills a row leaves the cursor past
// its end and wraps only with the next character, so filling the last row
// does not scroll; past the last row the interior scrolls up.
void window_write(Toolkit& tk, std::string_view text);
void window_printf(Toolkit& tk, const char* format, ...) __attribute__((format(printf, 2, 3)));
void window_putc(Toolkit& tk, unsigned char ch);
// Exactly n cells at the cursor: the text cut, or blank-filled.
void window_write_width(Toolkit& tk, std::string_view text, int n);
// As window_write, but nothing goes past window column last_col or off the
// cursor's row: the text stops there.
void window_write_until(Toolkit& tk, std::string_view text, int last_col);
// On the cursor's row from column (interior width - 1 - length) / 2, in
// window_attr, cut at the right edge; the cursor ends behind the text.
void window_centre_line(Toolkit& tk, std::string_view text);
// From column interior width / 2 - length / 2; nothing when wider than the interior.
void window_centre_at(Toolkit& tk, int row, unsigned char attr, std::string_view text);
// At a window position, the cursor unchanged, cut at the right edge.
void window_text_at(Toolkit& tk, int row, int col, unsigned char attr, std::string_view text);
void window_printf_at(Toolkit& tk, int row, int col, unsigned char attr, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void window_repeat_at(Toolkit& tk, int row, int col, unsigned char attr, unsigned char ch, int n);
// Shows what was drawn, then waits; only on a terminal, else at once.
void pause_ms(Toolkit& tk, int milliseconds);
// The current window's text attribute (0x07 with no window open).
unsigned char window_attr(const Toolkit& tk);
void set_window_attr(Toolkit& tk, unsigned char attr);
