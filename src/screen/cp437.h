// Code page 437 (the IBM PC text-mode character set) mapped to Unicode.
#pragma once

#include <string>

namespace logweed {

// The Unicode character for a code page 437 byte. Bytes 0x01 to 0x1F and
// 0x7F map to the PC's graphic symbols (a screen cell holds a glyph, not a
// control code), and 0x00 maps to a blank, as on the PC screen.
char32_t cp437_to_unicode(unsigned char ch);

// Appends the UTF-8 form of a code page 437 byte.
void append_cp437_utf8(std::string& out, unsigned char ch);

// The fallback for a code page 437 byte on a non-UTF-8 terminal: a VT100
// line-drawing character (box lines, shades, a few symbols; double lines
// drawn single, as curses does), or an ASCII approximation.
struct Vt100Glyph {
  char ch;
  bool line_drawing;  // send ch with the line-drawing set selected
  friend bool operator==(const Vt100Glyph&, const Vt100Glyph&) = default;
};
Vt100Glyph cp437_to_vt100(unsigned char ch);

}  // namespace logweed
