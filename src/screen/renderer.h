// The frame builder behind screen_refresh, kept apart from the terminal so
// that its bytes can be checked without one.
#pragma once

#include <string>

#include "screen/toolkit.h"

// The SGR sequence that selects an attribute: the PC's colour numbers in
// their ANSI places, bright foregrounds as 90 to 97, and the background's
// high bit as blinking, as the PC showed it.
std::string sgr_for(unsigned char attr);

// Builds in tk.out the bytes that bring the terminal from what it shows
// (tk.shown) to the cells: the changed cells of the visible part only, or
// all of them after a clear when nothing has been shown yet; then the bell
// and the cursor. Records the cells as shown and clears tk.dirty.
void render_frame(Toolkit& tk);

// The bytes that leave the terminal usable after the display: colours
// reset, cursor shown and on the first row below what the display holds,
// or below the cursor placed last if that is lower; past the bottom row a
// new line moves the picture up to make room.
std::string leave_sequence(const Toolkit& tk);
