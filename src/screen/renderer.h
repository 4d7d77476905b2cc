// The frame builder behind screen_refresh, separate from terminal I/O so
// its output bytes can be tested without a terminal.
#pragma once

#include <string>

#include "screen/toolkit.h"

namespace logweed {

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
ScreenOrigin screen_origin(const Toolkit& tk);

// Builds in tk.out the bytes that update the terminal from tk.shown to
// tk.cells: only the changed cells of the visible part, or, when tk.shown
// is empty (first frame, resize, Ctrl-Z), a clear followed by every cell,
// so the area around the screen is blank; then the bell and the cursor.
// With tk.line_drawing, box characters use the VT100 line-drawing set,
// deselected before the frame ends. Updates tk.shown and clears tk.dirty.
void render_frame(Toolkit& tk);

// The bytes that leave the terminal usable after the display: colours
// reset, cursor shown, and placed on the first row below the drawn content,
// or on the row of the last placed cursor if that is lower; beyond the
// bottom row a newline scrolls the picture up to make room.
std::string leave_sequence(const Toolkit& tk);

// The same for a stop signal or Ctrl-Z, computed in advance without
// inspecting cells: the cursor goes to the first row below the screen.
std::string stop_sequence(const Toolkit& tk);

}  // namespace logweed
