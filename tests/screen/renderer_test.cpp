// The bytes that bring the terminal up to date: characters, colours, the
// cells that changed and the cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "screen/cp437.h"
#include "screen/renderer.h"
#include "screen/toolkit.h"

namespace {

TEST(Cp437, MapsTheScreenCharactersToTheirUnicodeLooks) {
  struct Case {
    unsigned char ch;
    char32_t unicode;
  };
  const Case cases[] = {
      {0x00, U' '}, {0x01, U'☺'}, {0x20, U' '}, {0x41, U'A'}, {0x7E, U'~'}, {0x7F, U'⌂'},
      {0x80, U'Ç'}, {0x9B, U'¢'}, {0xA8, U'¿'}, {0xB0, U'░'}, {0xB1, U'▒'}, {0xB2, U'▓'},
      {0xB3, U'│'}, {0xB4, U'┤'}, {0xB5, U'╡'}, {0xB6, U'╢'}, {0xB9, U'╣'}, {0xBA, U'║'},
      {0xBB, U'╗'}, {0xBC, U'╝'}, {0xBF, U'┐'}, {0xC0, U'└'}, {0xC3, U'├'}, {0xC4, U'─'},
      {0xC5, U'┼'}, {0xC6, U'╞'}, {0xC7, U'╟'}, {0xC8, U'╚'}, {0xC9, U'╔'}, {0xCC, U'╠'},
      {0xCD, U'═'}, {0xCE, U'╬'}, {0xD9, U'┘'}, {0xDA, U'┌'}, {0xDB, U'█'}, {0xDF, U'▀'},
      {0xE1, U'ß'}, {0xE3, U'π'}, {0xF1, U'±'}, {0xF8, U'°'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<std::uint32_t>(cp437_to_unicode(c.ch)), static_cast<std::uint32_t>(c.unicode))
        << "byte " << static_cast<int>(c.ch);
  }
}

TEST(Cp437, EveryByteHasItsOwnCharacter) {
  std::set<char32_t> seen;
  for (int ch = 1; ch < 256; ++ch) {
    const char32_t u = cp437_to_unicode(static_cast<unsigned char>(ch));
    EXPECT_NE(u, U'\0') << "byte " << ch;
    EXPECT_TRUE(seen.insert(u).second) << "byte " << ch << " repeats another";
  }
  for (int ch = 0x20; ch < 0x7F; ++ch) EXPECT_EQ(cp437_to_unicode(static_cast<unsigned char>(ch)), char32_t(ch));
}

TEST(Cp437, EncodesAsUtf8) {
  std::string out;
  for (const int ch : {0x41, 0x80, 0xB0, 0xFF}) append_cp437_utf8(out, static_cast<unsigned char>(ch));
  EXPECT_EQ(out, "A\u00C7\u2591\u00A0");
}

TEST(SgrFor, PutsThePcColoursInTheirAnsiPlaces) {
  struct Case {
    unsigned char attr;
    std::string sgr;
  };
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

class Frames : public testing::Test {
 protected:
  void SetUp() override {
    toolkit_init_virtual(tk);
    render_frame(tk);  // the first frame: everything
  }
  Toolkit tk;
};

TEST_F(Frames, TheFirstFrameClearsAndDrawsEveryVisibleCell) {
  Toolkit fresh;
  toolkit_init_virtual(fresh, 25, 80);
  screen_text_at(fresh, 24, 79, 0x1F, "Z");
  fresh.term_rows = 24;  // a smaller terminal shows the top-left part
  fresh.term_cols = 70;
  render_frame(fresh);
  const std::string& out = fresh.out;
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), 24 * 70);
  EXPECT_EQ(out.find('Z'), std::string::npos);
  EXPECT_EQ(out.find("\x1b[25;"), std::string::npos);
  EXPECT_FALSE(fresh.dirty);
}

TEST_F(Frames, LaterFramesSendOnlyTheChangedCells) {
  screen_text_at(tk, 3, 5, 0x1F, "Hi");
  screen_text_at(tk, 3, 9, 0x1F, "!");
  screen_text_at(tk, 10, 0, 0x9F, "\xB0");
  render_frame(tk);
  EXPECT_EQ(tk.out,
            "\x1b[4;6H\x1b[0;97;44mHi"
            "\x1b[4;10H!"
            "\x1b[11;1H\x1b[0;5;97;44m\u2591"
            "\x1b[0m"
            "\x1b[1;1H");  // the cursor back where it is shown
  render_frame(tk);
  EXPECT_EQ(tk.out, "\x1b[1;1H") << "nothing changed";
}

TEST_F(Frames, CellsOutsideASmallerTerminalAreNotSent) {
  tk.term_rows = 24;
  tk.term_cols = 70;
  screen_text_at(tk, 24, 0, 0x07, "x");
  screen_text_at(tk, 0, 75, 0x07, "y");
  screen_text_at(tk, 23, 69, 0x07, "z");
  render_frame(tk);
  EXPECT_EQ(tk.out, "\x1b[24;70H\x1b[0;37;40mz\x1b[0m\x1b[1;1H");
}

TEST_F(Frames, TheCursorIsHiddenAndShownOnlyWhenThatChanges) {
  cursor_hide(tk);
  render_frame(tk);
  EXPECT_EQ(tk.out, "\x1b[?25l");
  screen_text_at(tk, 0, 0, 0x07, "a");
  render_frame(tk);
  EXPECT_EQ(tk.out.find("\x1b[?25"), std::string::npos);
  cursor_show(tk);
  place_cursor(tk, 22, 0);
  render_frame(tk);
  EXPECT_EQ(tk.out, "\x1b[23;1H\x1b[?25h");
}

TEST_F(Frames, ABellGoesOutOnce) {
  window_open(tk, 0, 0, 5, 20, 0, 0x07, 0x07);
  window_putc(tk, '\a');
  render_frame(tk);
  EXPECT_EQ(std::count(tk.out.begin(), tk.out.end(), '\a'), 1);
  screen_text_at(tk, 20, 0, 0x07, "x");
  render_frame(tk);
  EXPECT_EQ(tk.out.find('\a'), std::string::npos);
}

TEST(LeaveSequence, PutsTheCursorBelowTheDisplay) {
  struct Case {
    const char* what;
    int last_content_row;  // -1: nothing shown
    int cursor_row;
    std::string expected;
  };
  const Case cases[] = {
      {"usage screen", 21, 22, "\x1b[0m\x1b[?25h\x1b[23;1H"},
      {"error stop", 22, 23, "\x1b[0m\x1b[?25h\x1b[24;1H"},
      {"cursor above the content", 22, 10, "\x1b[0m\x1b[?25h\x1b[24;1H"},
      {"cursor well below the content", 10, 20, "\x1b[0m\x1b[?25h\x1b[21;1H"},
      {"blank screen", -1, 0, "\x1b[0m\x1b[?25h\x1b[1;1H"},
      {"full screen", 24, 0, "\x1b[0m\x1b[?25h\x1b[25;1H\r\n"},
  };
  for (const Case& c : cases) {
    Toolkit tk;
    toolkit_init_virtual(tk);
    if (c.last_content_row >= 0) screen_fill(tk, 0, 0, c.last_content_row, 0, 'x', 0x07);
    place_cursor(tk, c.cursor_row, 5);
    EXPECT_EQ(leave_sequence(tk), c.expected) << c.what;
  }
}

TEST(LeaveSequence, ColouredBlanksCountAsContent) {
  Toolkit tk;
  toolkit_init_virtual(tk);
  screen_fill(tk, 0, 0, 7, 79, ' ', 0x10);
  screen_text_at(tk, 8, 0, 0x0F, "   ");  // blanks on black show nothing
  EXPECT_EQ(leave_sequence(tk), "\x1b[0m\x1b[?25h\x1b[9;1H");
}

TEST(RestoreSequence, ResetsColoursShowsTheCursorAndEndsOnAFreshLine) {
  const std::string_view seq = toolkit_restore_sequence();
  EXPECT_NE(seq.find("\x1b[0m"), std::string_view::npos);
  EXPECT_NE(seq.find("\x1b[?25h"), std::string_view::npos);
  EXPECT_TRUE(seq.ends_with("\r\n"));
}

}  // namespace
