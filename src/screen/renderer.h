// The frame builder behind screen_refresh, kept apart from the terminal so
// that its bytes can be checked without one.
#pragma once

#include <string>

#include "screen/toolkit.h"

// The SGR sequence that selects an attribute: the PC's colour numbers in
// their ANSI places, bright foregrounds as 90 to 97, and the background's
// high bit as blinking, as the PC showed it.
std::string sgr_for(unsigned char attr);

// Where the screen's top-left cell stands on the terminal: centred on a
// larger terminal (the remainder dropped), at the top-left of a smaller one.
struct ScreenOrigin {
  int row = 0, col = 0;
  friend bool operator==(const ScreenOrigin&, const ScreenOrigin&) = default;
};
ScreenOrigin screen_origin(int term_rows, int term_cols, int screen_rows, int screen_cols);
ScreenOrigin screen_origin(const Toolkit& tk);

// Builds in tk.out the bytes that bring the terminal from what it shows
// (tk.shown) to the cells: the changed cells of the visible part only, or
// all of them after a clear when nothing has been shown yet, so that the
// cells around the screen are blank; then the bell and the cursor. With
// tk.line_drawing the box lines go out in the VT100 line-drawing set, which
// is deselected again before the frame ends. Records the cells as shown and clears tk.dirty.
void render_frame(Toolkit& tk);

// The bytes that leave the terminal usable after the display: colours
// reset, cursor shown and on the first row below what the display holds,
// or below the cursor placed last if that is lower; past the bottom row a
// new line moves the picture up to make room.
std::string leave_sequence(const Toolkit& tk);

// The same for a stop signal or Ctrl-Z, which cannot look at the cells:
// the cursor on the first row below the whole screen.
std::string stop_sequence(const Toolkit& tk);
