// The window operations on the virtual screen: frames, and text in the
// current (most recently opened) window. With no window open they do
// nothing.
//
// Window positions are relative to the interior top-left corner of the
// current window.
#pragma once

#include <string>
#include <string_view>

#include "screen/screen.h"
#include "text/compose.h"

namespace logweed {

// Opening saves the cells the window covers and clears the interior in the
// text attribute; box 0 is a single line, 1 a double line; adding 128
// shows the window growing from its centre, a row and two columns per side
// every 20 ms (through the screen's hold_picture), before it stands whole.
void window_open(Screen& screen, int top, int left, int bottom, int right, int box, unsigned char border_attr,
                 unsigned char text_attr);
// window_open centred horizontally: the left column becomes
// (screen_cols - (right - left) - 1) / 2, keeping the width.
void window_open_centred(Screen& screen, int top, int left, int bottom, int right, int box, unsigned char border_attr,
                         unsigned char text_attr);
// Forgets the window; its image stays on the screen.
void window_release(Screen& screen);
// Moves the window's top-left corner to a screen position, restoring what
// was beneath; the window cursor moves with it.
void window_move(Screen& screen, int row, int col);
// Writes text centred in the top border, truncated to leave the corners.
void window_title(Screen& screen, std::string_view text, unsigned char attr);
// Writes text in the top border from an outer column offset; writes nothing
// if it would extend past the right border column.
void window_border_text(Screen& screen, std::string_view text, int offset, unsigned char attr);
// A drop shadow offset one row down and two columns right: the two columns
// right of the window (from its second row) and the row below it (from its
// third column) get attr, keeping their characters. Not moved with the window.
void window_shadow(Screen& screen, unsigned char attr);
// A horizontal line of box kind 0 or 1 on an interior row, clipped to the
// interior; an end that reaches a side joins the border with a tee.
void window_divider(Screen& screen, int row, int col, int length, int box, unsigned char attr);

// Moves the window cursor, clamped to the interior.
void window_goto(Screen& screen, int row, int col);
void window_clear_eol(Screen& screen);
// Writes at the window cursor in window_attr, like a DOS console: CR goes to
// column 0, LF to column 0 of the next row, backspace one column left, tab
// pads with blanks to the next multiple of 8, bell rings. Wrapping is
// deferred: a text that fills a row leaves the cursor past its end and
// wraps only on the next character, so filling the last row does not
// scroll; beyond the last row the interior scrolls up.
void window_write(Screen& screen, std::string_view text);
void window_putc(Screen& screen, unsigned char ch);
// Writes exactly n cells at the cursor: text truncated or blank-padded.
void window_write_width(Screen& screen, std::string_view text, int n);
// Like window_write, but stops at window column last_col or at the end of
// the cursor's row.
void window_write_until(Screen& screen, std::string_view text, int last_col);
// Writes text on the cursor's row from column (interior width - 1 -
// length) / 2 in window_attr, clipped at the right edge; the cursor ends
// after the text.
void window_centre_line(Screen& screen, std::string_view text);
// Writes text from column interior width / 2 - length / 2; nothing when it
// is wider than the interior.
void window_centre_at(Screen& screen, int row, unsigned char attr, std::string_view text);
// Writes text at a window position, clipped at the right edge; the cursor
// does not move.
void window_text_at(Screen& screen, int row, int col, unsigned char attr, std::string_view text);
void window_repeat_at(Screen& screen, int row, int col, unsigned char attr, unsigned char ch, int n);

// The longest texts the composing writes take; what is beyond is dropped.
inline constexpr std::size_t kWindowPrintfLimit = 255;
inline constexpr std::size_t kWindowPrintfAtLimit = 159;

// window_write of the pieces composed as text::cat composes them (strings,
// numbers, text::zero_padded and the like), at most 255 characters.
template <typename... Pieces>
void window_printf(Screen& screen, const Pieces&... pieces) {
  window_write(screen, std::string_view(text::cat(pieces...)).substr(0, kWindowPrintfLimit));
}
// window_text_at of the pieces composed, at most 159 characters.
template <typename... Pieces>
void window_printf_at(Screen& screen, int row, int col, unsigned char attr, const Pieces&... pieces) {
  window_text_at(screen, row, col, attr, std::string_view(text::cat(pieces...)).substr(0, kWindowPrintfAtLimit));
}

// The current window's text attribute (0x07 with no window open).
unsigned char window_attr(const Screen& screen);
void set_window_attr(Screen& screen, unsigned char attr);

}  // namespace logweed
