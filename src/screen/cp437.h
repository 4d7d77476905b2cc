// Code page 437, the character set of the PC text screen, in Unicode.
#pragma once

#include <string>

// The Unicode character that shows a code page 437 byte. Bytes 0x01 to 0x1F
// and 0x7F are the PC's graphic symbols (a cell holds a glyph, not a
// control), and 0x00 shows as a blank, as on the PC screen.
char32_t cp437_to_unicode(unsigned char ch);

// Appends the UTF-8 form of a code page 437 byte.
void append_cp437_utf8(std::string& out, unsigned char ch);

// How a code page 437 byte shows on a terminal without UTF-8: a character of
// the VT100 line-drawing set (box lines, shades, a few symbols; double lines
// as single ones, as curses draws them), or a plain ASCII stand-in.
struct Vt100Glyph {
  char ch;
  bool line_drawing;  // ch is to be sent with the line-drawing set selected
  friend bool operator==(const Vt100Glyph&, const Vt100Glyph&) = default;
};
Vt100Glyph cp437_to_vt100(unsigned char ch);
