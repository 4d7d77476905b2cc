// The bytes that draw the virtual screen on a terminal with ANSI/VT
// sequences, computed from the screen and what the terminal shows; no I/O,
// so tests can check them byte by byte. The renderer (renderer.h) sends
// them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"

namespace logweed {

// What a terminal shows of the screen, and how it is drawn on.
struct TerminalView {
  int rows = 25, cols = 80;  // the terminal's size
  // Draw box lines and shades with the VT100 line-drawing set, for a
  // non-UTF-8 locale; otherwise every cell is sent as UTF-8.
  bool line_drawing = false;
  // What the terminal shows; empty until the first frame and whenever the
  // picture was lost (a resize, Ctrl-Z), so the next frame draws it all.
  std::vector<Cell> shown;
  int shown_cursor = -1;  // cursor as last sent: -1 unknown, 0 hidden, 1 shown
};

// The SGR sequence for a PC attribute byte: PC colour numbers mapped to
// ANSI ones, bright foregrounds as 90 to 97, and bit 7 as blink, as on the
// PC.
std::string sgr_for(unsigned char attr);

// The terminal position of the screen's top-left cell: centred on a larger
// terminal (rounding down), at the top-left of a smaller one.
struct ScreenOrigin {
  int row = 0, col = 0;
  friend bool operator==(const ScreenOrigin&, const ScreenOrigin&) = default;
};
ScreenOrigin screen_origin(int term_rows, int term_cols, int screen_rows, int screen_cols);
ScreenOrigin screen_origin(const Screen& screen, const TerminalView& view);

// The bytes that update the terminal from view.shown to the screen's cells:
// only the changed cells of the visible part, or, when view.shown is empty,
// a clear followed by every cell, so the area around the screen is blank;
// then the bell and the cursor. With view.line_drawing, box characters use
// the VT100 line-drawing set, deselected before the frame ends. Updates
// view.shown and view.shown_cursor, sends the pending bell and clears
// screen.dirty.
std::string render_frame(Screen& screen, TerminalView& view);

// The bytes that leave the terminal usable after the display: colours
// reset, cursor shown, and placed on the first row below the drawn content,
// or on the row of the last placed cursor if that is lower; beyond the
// bottom row a newline scrolls the picture up to make room.
std::string leave_sequence(const Screen& screen, const TerminalView& view);

// The same for a stop signal or Ctrl-Z, computed in advance without
// inspecting cells: the cursor goes to the first row below the screen.
std::string stop_sequence(const Screen& screen, const TerminalView& view);

// Bytes that restore the terminal whatever it shows, for a stop before the
// first frame.
std::string_view toolkit_restore_sequence();

}  // namespace logweed
