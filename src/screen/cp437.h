// Code page 437, the character set of the PC text screen, in Unicode.
#pragma once

#include <string>

// The Unicode character that shows a code page 437 byte. Bytes 0x01 to 0x1F
// and 0x7F are the PC's graphic symbols (a cell holds a glyph, not a
// control), and 0x00 shows as a blank, as on the PC screen.
char32_t cp437_to_unicode(unsigned char ch);

// Appends the UTF-8 form of a code page 437 byte.
void append_cp437_utf8(std::string& out, unsigned char ch);
