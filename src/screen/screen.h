// The virtual text screen: cells of a code page 437 character and an
// attribute byte, the stack of windows drawn on them, the cursor, and what
// changed since the terminal last showed it. It knows nothing of terminals:
// the renderer (renderer.h) turns it into escape sequences, and tests read
// its cells directly.
//
// Positions are (row, column) from 0. Attributes: background in the high
// nibble, foreground in the low nibble, bit 7 blinks. The window operations
// are in window.h.
#pragma once

#include <functional>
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

struct Screen {
  // The PC's text screen, which the displays are laid out for. A screen of
  // no rows or columns has no cells, and allocates nothing.
  explicit Screen(int rows = 25, int cols = 80);

  int screen_rows;
  int screen_cols;
  std::vector<Cell> cells;      // screen_rows * screen_cols, row by row
  std::vector<Window> windows;  // the last one is current
  int cursor_row = 0, cursor_col = 0;
  bool cursor_visible = true;
  // Set by any change to a cell, the cursor or the bell; cleared when a
  // frame is drawn from the screen.
  // Invariant: false means the terminal already shows what the cells hold.
  bool dirty = false;
  bool bell_pending = false;  // a bell was written but not yet sent

  // Called when the picture as it stands must be seen for a while before
  // drawing goes on: the steps of a growing window. The renderer shows it;
  // unset, as on a screen no terminal shows, the steps take no time.
  std::function<void(Screen&, int milliseconds)> hold_picture;
};

// Operations on absolute screen positions; off-screen cells are ignored.
void screen_clear(Screen& screen, unsigned char attr);
// Writes text from a position, cut at the screen's right edge; the cursor
// does not move.
void screen_text_at(Screen& screen, int row, int col, unsigned char attr, std::string_view text);
void screen_fill(Screen& screen, int top, int left, int bottom, int right, unsigned char ch, unsigned char attr);
void place_cursor(Screen& screen, int row, int col);
void cursor_hide(Screen& screen);
void cursor_show(Screen& screen);

// A cell; off the screen, a blank.
const Cell& screen_cell(const Screen& screen, int row, int col);
// A screen row as UTF-8 text without trailing blanks (for output without a
// terminal).
std::string screen_row_text(const Screen& screen, int row);

}  // namespace logweed
