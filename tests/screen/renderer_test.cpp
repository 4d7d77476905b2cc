// The bytes that update the terminal: characters, colours, only the
// changed cells, and the cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "screen/cp437.h"
#include "screen/frame.h"
#include "screen/screen.h"
#include "screen/window.h"

namespace logweed {

namespace {

// Pins down the exact bytes that a Screen turns into on a terminal, from single characters up to
// whole frames. The table tests cover mappings that depend just on a byte, an attribute or a
// terminal size. The Frames tests write cells into a Screen, pass it to render_frame with a
// TerminalView and check the string that comes back. render_frame also clears the screen's dirty
// flag and keeps in the view what the terminal now shows, so the order of calls decides whether a
// frame is whole or just a difference. The last tests check where the cursor is left once drawing
// is over.
TEST(Cp437, MapsTheScreenCharactersToTheirUnicodeLooks) {
  struct Case {
    unsigned char ch;
    char32_t unicode;
  };
  const Case cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x20, U' '}, {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'⌂'}, {0x80, U'Ç'},
      {0x9B, U'¢'}, {0xA8, U'¿'}, {0xB0, U'░'}, {0xB1, U'▒'}, {0xB2, U'▓'}, {0xB3, U'│'}, {0xB4, U'┤'},
      {0xB5, U'╡'}, {0xB6, U'╢'}, {0xB9, U'╣'}, {0xBA, U'║'}, {0xBB, U'╗'}, {0xBC, U'╝'}, {0xBF, U'┐'},
      {0xC0, U'└'}, {0xC3, U'├'}, {0xC4, U'─'}, {0xC5, U'┼'}, {0xC6, U'╞'}, {0xC7, U'╟'}, {0xC8, U'╚'},
      {0xC9, U'╔'}, {0xCC, U'╠'}, {0xCD, U'═'}, {0xCE, U'╬'}, {0xD9, U'┘'}, {0xDA, U'┌'}, {0xDB, U'█'},
      {0xDF, U'▀'}, {0xE1, U'ß'}, {0xE3, U'π'}, {0xF1, U'±'}, {0xF8, U'°'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) {
    // Compared as numbers, so that a failure prints code points and not characters the reader's
    // terminal may lack.
    EXPECT_EQ(static_cast<std::uint32_t>(cp437_to_unicode(c.ch)), static_cast<std::uint32_t>(c.unicode))
        << "byte " << static_cast<int>(c.ch);
  }
}

TEST(Cp437, EveryByteHasItsOwnCharacter) {
  std::set<char32_t> seen;
  // Byte 0 is left out because it becomes a space, as 0x20 does, and would fail as a repeat.
  for (int ch = 1; ch < 256; ++ch) {
    const char32_t u = cp437_to_unicode(static_cast<unsigned char>(ch));
    EXPECT_NE(u, U'\0') << "byte " << ch;
    EXPECT_TRUE(seen.insert(u).second) << "byte " << ch << " repeats another";
  }
  // Stops before 0x7F, which is not itself but the house sign in the table above.
  for (int ch = 0x20; ch < 0x7F; ++ch) EXPECT_EQ(cp437_to_unicode(static_cast<unsigned char>(ch)), char32_t(ch));
}

TEST(Cp437, EncodesAsUtf8) {
  std::string out;
  // The four bytes are appended to one string and need one, two, three and two bytes in UTF-8, so
  // each length that the table requires is covered.
  for (const int ch : {0x41, 0x80, 0xB0, 0xFF}) append_cp437_utf8(out, static_cast<unsigned char>(ch));
  EXPECT_EQ(out, "A\u00C7\u2591\u00A0");
}

TEST(Cp437, OutsideUtf8BoxLinesAndShadesUseTheVt100LineDrawingSet) {
  struct Case {
    unsigned char ch;
    Vt100Glyph glyph;
  };
  // With true, the letter is to be read in the line-drawing set: 'l' is then a corner, not a
  // letter. Several bytes may share a glyph, as 0xDA and 0xC9 do, so unlike the Unicode mapping
  // this one cannot be reversed.
  const Case cases[] = {
      // single lines, the frame of the Statistics window
      {0xDA, {'l', true}},
      {0xBF, {'k', true}},
      {0xC0, {'m', true}},
      {0xD9, {'j', true}},
      {0xC4, {'q', true}},
      {0xB3, {'x', true}},
      {0xC3, {'t', true}},
      {0xB4, {'u', true}},
      {0xC2, {'w', true}},
      {0xC1, {'v', true}},
      {0xC5, {'n', true}},
      // double lines, the title window, as single ones
      {0xC9, {'l', true}},
      {0xBB, {'k', true}},
      {0xC8, {'m', true}},
      {0xBC, {'j', true}},
      {0xCD, {'q', true}},
      {0xBA, {'x', true}},
      {0xCC, {'t', true}},
      {0xB9, {'u', true}},
      {0xC6, {'t', true}},
      {0xB6, {'u', true}},
      {0xCE, {'n', true}},
      // the shades of the background, symbols the set has
      {0xB0, {'a', true}},
      {0xB1, {'a', true}},
      {0xB2, {'a', true}},
      {0xF8, {'f', true}},
      {0xF1, {'g', true}},
      {0xE3, {'{', true}},
      {0x9C, {'}', true}},
      {0x04, {'`', true}},
      // ASCII as it is; the rest as plain stand-ins
      {' ', {' ', false}},
      {'A', {'A', false}},
      {'~', {'~', false}},
      {0x00, {' ', false}},
      {0x82, {'e', false}},
      {0x80, {'C', false}},
      {0x9A, {'U', false}},
      {0xA4, {'n', false}},
      {0xDB, {'#', false}},
      {0xDF, {'#', false}},
      {0x18, {'^', false}},
      {0x1A, {'>', false}},
      {0xFF, {' ', false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437_to_vt100(c.ch), c.glyph) << "byte " << static_cast<int>(c.ch);
  }
}

TEST(Cp437, EveryByteHasAPrintableVt100Form) {
  for (int ch = 0; ch < 256; ++ch) {
    const Vt100Glyph g = cp437_to_vt100(static_cast<unsigned char>(ch));
    // A control byte here would be acted on by the terminal instead of filling a cell. Bytes from
    // 0x80 up fail one of the two bounds whether char is signed or not.
    EXPECT_TRUE(g.ch >= 0x20 && g.ch < 0x7F) << "byte " << ch;
    // The line-drawing set has its characters from 0x60 to 0x7E.
    if (g.line_drawing) {
      EXPECT_TRUE(g.ch >= 0x60 && g.ch <= 0x7E) << "byte " << ch;
    }
    if (ch >= 0x20 && ch < 0x7F) {
      // The parentheses keep the macro from taking the comma inside the braces as the end of its
      // argument.
      EXPECT_EQ(g, (Vt100Glyph{static_cast<char>(ch), false})) << "byte " << ch;
    }
  }
}

TEST(ScreenOrigin, CentresTheScreenOnALargerTerminalAndKeepsTheTopLeftOnASmallerOne) {
  struct Case {
    int term_rows, term_cols;
    ScreenOrigin origin;
  };
  // Each direction is worked out alone: half of the spare cells, rounded down, or 0 when there are
  // none to spare. For 43 x 132 that is (43 - 25) / 2 = 9 and (132 - 80) / 2 = 26; 26 x 81 has one
  // spare cell each way and stays at 0.
  const Case cases[] = {
      {25, 80, {0, 0}},  {43, 132, {9, 26}}, {30, 100, {2, 10}}, {26, 81, {0, 0}},  {27, 83, {1, 1}},
      {50, 80, {12, 0}}, {20, 132, {0, 26}}, {24, 70, {0, 0}},   {60, 41, {17, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screen_origin(c.term_rows, c.term_cols, 25, 80), c.origin) << c.term_rows << " x " << c.term_cols;
  }
}

TEST(SgrFor, PutsThePcColoursInTheirAnsiPlaces) {
  struct Case {
    unsigned char attr;
    std::string sgr;
  };
  // The low four bits are the foreground, the next three the background and the top bit is
  // blinking. PC colours have blue in bit 0 and red in bit 2, ANSI the other way round: in 0x1E
  // the background 1 becomes 4, giving 44, and the foreground 6 becomes 3, giving 93 because it is
  // bright. The leading 0 drops blinking left over from the cell before.
  const Case cases[] = {
      {0x07, "\x1b[0;37;40m"},    // light grey on black
      {0x0F, "\x1b[0;97;40m"},    // bright white on black
      {0x08, "\x1b[0;90;40m"},    // dark grey
      {0x1E, "\x1b[0;93;44m"},    // yellow on blue
      {0x1A, "\x1b[0;92;44m"},    // light green
      {0x1B, "\x1b[0;96;44m"},    // light cyan
      {0x1C, "\x1b[0;91;44m"},    // light red
      {0x1D, "\x1b[0;95;44m"},    // light magenta
      {0x9F, "\x1b[0;5;97;44m"},  // blinking bright white on blue
      {0x8E, "\x1b[0;5;93;40m"},  // blinking yellow on black
      {0x61, "\x1b[0;34;43m"},    // blue on brown
      {0x30, "\x1b[0;30;46m"},    // black on cyan
      {0x25, "\x1b[0;35;42m"},    // magenta on green
      {0x54, "\x1b[0;31;45m"},    // red on magenta
      {0x46, "\x1b[0;33;41m"},    // brown on red
      {0x72, "\x1b[0;32;47m"},    // green on light grey
  };
  for (const Case& c : cases) EXPECT_EQ(sgr_for(c.attr), c.sgr) << "attribute " << static_cast<int>(c.attr);
}

// Each test starts with a whole frame already sent, so its next render_frame returns just the
// difference. Tests of a first frame make their own Screen and view instead.
class Frames : public testing::Test {
 protected:
  void SetUp() override { render_frame(screen, view); }  // the first frame: everything
  Screen screen;
  // Must be the same object from frame to frame, because the next difference is taken against its
  // record of shown cells.
  TerminalView view;
};

TEST_F(Frames, TheFirstFrameClearsAndDrawsEveryVisibleCell) {
  Screen fresh;
  screen_text_at(fresh, 24, 79, 0x1F, "Z");
  TerminalView smaller;  // a smaller terminal shows the top-left part
  smaller.rows = 24;
  smaller.cols = 70;
  const std::string out = render_frame(fresh, smaller);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  // Each blank cell in view is sent as one space and the escape sequences hold none, so the count
  // shows that no cell is skipped or sent twice.
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 24 * 70);
  EXPECT_EQ(out.find('Z'), std::string::npos);
  EXPECT_EQ(out.find("\x1b[25;"), std::string::npos);
  // Cleared although the Z could not be shown: the frame is complete for this terminal.
  EXPECT_FALSE(fresh.dirty);
}

TEST_F(Frames, LaterFramesSendOnlyTheChangedCells) {
  screen_text_at(screen, 3, 5, 0x1F, "Hi");
  screen_text_at(screen, 3, 9, 0x1F, "!");
  screen_text_at(screen, 10, 0, 0x9F, "\xB0");
  // Terminal positions count from 1, so cell (3, 5) is 4;6. The unchanged cells after "Hi" call
  // for a new move to column 10, but "!" has the same attribute and needs no new colours.
  EXPECT_EQ(render_frame(screen, view),
            "\x1b[4;6H\x1b[0;97;44mHi"
            "\x1b[4;10H!"
            "\x1b[11;1H\x1b[0;5;97;44m\u2591"
            "\x1b[0m"
            "\x1b[1;1H");  // the cursor back where it is shown
  EXPECT_EQ(render_frame(screen, view), "\x1b[1;1H") << "nothing changed";
}

TEST_F(Frames, ALostPictureIsDrawnWhole) {
  screen_text_at(screen, 3, 5, 0x1F, "Hi");
  view.shown.clear();  // as after a resize or Ctrl-Z
  const std::string out = render_frame(screen, view);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  // The two cells of "Hi" are the ones that are not spaces.
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 25 * 80 - 2);
}

TEST_F(Frames, CellsOutsideASmallerTerminalAreNotSent) {
  // The size changes while the record of shown cells stays, so the next frame is still a
  // difference and does not clear.
  view.rows = 24;
  view.cols = 70;
  screen_text_at(screen, 24, 0, 0x07, "x");
  screen_text_at(screen, 0, 75, 0x07, "y");
  // The last visible cell, at 24;70 on the terminal; the two writes before it fall outside by row
  // and by column.
  screen_text_at(screen, 23, 69, 0x07, "z");
  EXPECT_EQ(render_frame(screen, view), "\x1b[24;70H\x1b[0;37;40mz\x1b[0m\x1b[1;1H");
}

TEST_F(Frames, OnALargerTerminalTheScreenIsDrawnCentredWithBlanksAround) {
  Screen centred;
  TerminalView big;
  big.rows = 43;
  big.cols = 132;
  screen_text_at(centred, 0, 0, 0x1F, "A");
  screen_text_at(centred, 24, 79, 0x1F, "Z");
  place_cursor(centred, 22, 0);
  const std::string out = render_frame(centred, big);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "the cells around are cleared";
  // The origin is (9, 26), so cell (0, 0) lands on terminal row 10, column 27.
  EXPECT_NE(out.find("\x1b[10;27H\x1b[0;97;44mA"), std::string::npos);
  EXPECT_NE(out.find("\x1b[0;97;44mZ"), std::string::npos);
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 25 * 80 - 2) << "only the screen's own cells";
  EXPECT_TRUE(out.ends_with("\x1b[32;27H\x1b[?25h")) << "the cursor in the screen's place";
  screen_text_at(centred, 11, 40, 0x1E, "x");
  // Cell (11, 40) goes to 11 + 9 + 1 = 21 and 40 + 26 + 1 = 67. The cursor is moved back but not
  // shown again, as the frame before did that.
  EXPECT_EQ(render_frame(centred, big), "\x1b[21;67H\x1b[0;93;44mx\x1b[0m\x1b[32;27H");
}

TEST_F(Frames, OutsideUtf8BoxLinesGoOutInTheLineDrawingSet) {
  view.line_drawing = true;
  // The space after \xC4 also ends the hex escape, which would otherwise swallow the A. The set is
  // switched just where it changes: once for the three line characters, back for " A", and again
  // for the shade.
  screen_text_at(screen, 2, 0, 0x1E, "\xDA\xC4\xC4 A\xB0");
  EXPECT_EQ(render_frame(screen, view),
            "\x1b[3;1H\x1b[0;93;44m\x1b(0lqq\x1b(B A\x1b(0a"
            "\x1b(B\x1b[0m"  // the frame ends in ASCII
            "\x1b[1;1H");
}

TEST_F(Frames, OutsideUtf8AWholeScreenHasNoByteBeyondAscii) {
  Screen fresh;
  TerminalView no_utf8;
  no_utf8.line_drawing = true;
  for (int ch = 0; ch < 256; ++ch) {
    // A string of length 1 can carry byte 0 too. Byte 255 ends up at row 3, column 15.
    screen_text_at(fresh, ch / 80, ch % 80, 0x1F, std::string(1, static_cast<char>(ch)));
  }
  screen_fill(fresh, 5, 0, 24, 79, 0xB0, 0x0F);
  // Without the cast, a signed char from 0x80 up would be negative and pass.
  for (const char c : render_frame(fresh, no_utf8)) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST_F(Frames, TheCursorIsHiddenAndShownOnlyWhenThatChanges) {
  cursor_hide(screen);
  EXPECT_EQ(render_frame(screen, view), "\x1b[?25l");
  screen_text_at(screen, 0, 0, 0x07, "a");
  EXPECT_EQ(render_frame(screen, view).find("\x1b[?25"), std::string::npos);
  cursor_show(screen);
  place_cursor(screen, 22, 0);
  // The move comes before the show, so the cursor does not flash at its old place.
  EXPECT_EQ(render_frame(screen, view), "\x1b[23;1H\x1b[?25h");
}

TEST_F(Frames, ABellGoesOutOnce) {
  window_open(screen, 0, 0, 5, 20, 0, 0x07, 0x07);
  window_putc(screen, '\a');
  const std::string with_bell = render_frame(screen, view);
  EXPECT_EQ(std::count(with_bell.begin(), with_bell.end(), '\a'), 1);
  EXPECT_FALSE(screen.bell_pending);
  // Gives the second frame a changed cell to send, so the missing bell is not due to an empty
  // frame.
  screen_text_at(screen, 20, 0, 0x07, "x");
  EXPECT_EQ(render_frame(screen, view).find('\a'), std::string::npos);
}

TEST(LeaveSequence, PutsTheCursorBelowTheDisplay) {
  struct Case {
    const char* what;
    int last_content_row;  // -1: nothing shown
    int cursor_row;
    std::string expected;
  };
  // The target is the row after the last content or the cursor's row, whichever is lower on the
  // screen. Content to row 22 with the cursor on 10 gives row 23, sent as 24. A full screen has no
  // row left, so the cursor goes to the last one and a line break scrolls.
  const Case cases[] = {
      {"usage screen", 21, 22, "\x1b[0m\x1b[?25h\x1b[23;1H"},
      {"error stop", 22, 23, "\x1b[0m\x1b[?25h\x1b[24;1H"},
      {"cursor above the content", 22, 10, "\x1b[0m\x1b[?25h\x1b[24;1H"},
      {"cursor well below the content", 10, 20, "\x1b[0m\x1b[?25h\x1b[21;1H"},
      {"blank screen", -1, 0, "\x1b[0m\x1b[?25h\x1b[1;1H"},
      {"full screen", 24, 0, "\x1b[0m\x1b[?25h\x1b[25;1H\r\n"},
  };
  for (const Case& c : cases) {
    Screen screen;
    if (c.last_content_row >= 0) screen_fill(screen, 0, 0, c.last_content_row, 0, 'x', 0x07);
    // Column 5 must not show up in the result: the cursor is left in column 1.
    place_cursor(screen, c.cursor_row, 5);
    EXPECT_EQ(leave_sequence(screen, TerminalView{}), c.expected) << c.what;
  }
}

TEST(LeaveSequence, OnALargerTerminalGoesBelowTheCentredScreen) {
  Screen screen;
  TerminalView view;
  view.rows = 43;
  view.cols = 132;
  screen_fill(screen, 0, 0, 21, 79, 'x', 0x07);
  place_cursor(screen, 22, 0);
  // Row 22 plus the origin's 9, counted from 1, is 32; the column is the terminal's left edge, not
  // the screen's.
  EXPECT_EQ(leave_sequence(screen, view), "\x1b[0m\x1b[?25h\x1b[32;1H");
  screen_fill(screen, 0, 0, 24, 79, 'x', 0x07);
  // Even a full screen needs no line break here, because the terminal has rows free below it.
  EXPECT_EQ(leave_sequence(screen, view), "\x1b[0m\x1b[?25h\x1b[35;1H");
}

TEST(StopSequence, PutsTheCursorBelowTheWholeScreen) {
  struct Case {
    int term_rows, term_cols;
    bool line_drawing;
    std::string expected;
  };
  const Case cases[] = {
      {25, 80, false, "\x1b[0m\x1b[?25h\x1b[25;1H\r\n"},
      {43, 132, false, "\x1b[0m\x1b[?25h\x1b[35;1H"},
      {20, 60, false, "\x1b[0m\x1b[?25h\x1b[20;1H\r\n"},
      {43, 132, true, "\x1b(B\x1b[0m\x1b[?25h\x1b[35;1H"},
  };
  for (const Case& c : cases) {
    TerminalView view;
    view.rows = c.term_rows;
    view.cols = c.term_cols;
    view.line_drawing = c.line_drawing;
    // The Screen is blank and still counts in full, where leave_sequence would go to row 1.
    EXPECT_EQ(stop_sequence(Screen(), view), c.expected) << c.term_rows << " x " << c.term_cols;
  }
}

TEST(LeaveSequence, ColouredBlanksCountAsContent) {
  Screen screen;
  screen_fill(screen, 0, 0, 7, 79, ' ', 0x10);
  screen_text_at(screen, 8, 0, 0x0F, "   ");  // blanks on black show nothing
  // Row 7 is the last that counts, so the cursor goes to row 8, sent as 9.
  EXPECT_EQ(leave_sequence(screen, TerminalView{}), "\x1b[0m\x1b[?25h\x1b[9;1H");
}

TEST(RestoreSequence, ResetsColoursShowsTheCursorAndEndsOnAFreshLine) {
  // Takes neither a Screen nor a view, so there is no row to expect.
  const std::string_view seq = toolkit_restore_sequence();
  EXPECT_NE(seq.find("\x1b[0m"), std::string_view::npos);
  EXPECT_NE(seq.find("\x1b[?25h"), std::string_view::npos);
  EXPECT_TRUE(seq.ends_with("\r\n"));
}

}  // namespace

}  // namespace logweed
