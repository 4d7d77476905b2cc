// Text in the current window: the cursor, control characters, wrapping,
// scrolling, and writes at fixed positions clipped at the right edge.
#include <gtest/gtest.h>

#include "screen/screen.h"
#include "screen/window.h"
#include "screen_probe.h"

namespace logweed {

using screen_probe::attrs_are;
using screen_probe::text_at;

namespace {

// A window with an interior of 3 rows by 10 columns: screen rows 6 to 8,
// columns 11 to 20.
class WindowText : public testing::Test {
 protected:
  void SetUp() override {
    screen = Screen();
    window_open(screen, 5, 10, 9, 21, 0, 0x1E, 0x1F);
  }
  [[nodiscard]] std::string row_text(int row) const { return text_at(screen, 6 + row, 11, 10); }
  [[nodiscard]] std::pair<int, int> cursor() const {
    return {screen.windows.back().cur_row, screen.windows.back().cur_col};
  }

  Screen screen;
};

TEST_F(WindowText, WriteWrapsAtTheRightEdgeInTheWindowAttribute) {
  window_write(screen, "0123456789AB");
  EXPECT_EQ(row_text(0), "0123456789");
  EXPECT_EQ(row_text(1), "AB        ");
  EXPECT_EQ(cursor(), std::make_pair(1, 2));
  EXPECT_TRUE(attrs_are(screen, 6, 11, 10, 0x1F));
  EXPECT_EQ(screen_cell(screen, 6, 21).ch, 0xB3) << "the border is not written";
  set_window_attr(screen, 0x9F);
  window_write(screen, "C");
  EXPECT_TRUE(attrs_are(screen, 7, 13, 1, 0x9F));
}

TEST_F(WindowText, FillingTheLastRowDoesNotScrollUntilTheNextCharacter) {
  window_write(screen, "first");
  window_goto(screen, 2, 0);
  window_write(screen, "0123456789");
  EXPECT_EQ(row_text(0), "first     ");
  EXPECT_EQ(row_text(2), "0123456789");
  window_putc(screen, 'X');
  EXPECT_EQ(row_text(0), "          ");
  EXPECT_EQ(row_text(1), "0123456789");
  EXPECT_EQ(row_text(2), "X         ");
  EXPECT_TRUE(attrs_are(screen, 8, 11, 10, 0x1F));
}

TEST_F(WindowText, LinesPastTheLastRowScrollTheInteriorUp) {
  set_window_attr(screen, 0x17);
  window_write(screen, "one\ntwo\nthree\nfour");
  EXPECT_EQ(row_text(0), "two       ");
  EXPECT_EQ(row_text(1), "three     ");
  EXPECT_EQ(row_text(2), "four      ");
  EXPECT_TRUE(attrs_are(screen, 8, 15, 6, 0x17)) << "the new row is blanked in the window attribute";
  EXPECT_EQ(screen_cell(screen, 5, 11).ch, 0xC4) << "the border stays";
  EXPECT_EQ(cursor(), std::make_pair(2, 4));
}

TEST_F(WindowText, ControlCharactersAreObeyed) {
  struct Case {
    std::string text;
    std::string row0, row1;
    std::pair<int, int> cursor;
  };
  const Case cases[] = {
      {"abc\rX", "Xbc       ", "          ", {0, 1}},
      {"abc\bX", "abX       ", "          ", {0, 3}},
      {"\bX", "X         ", "          ", {0, 1}},
      {"ab\ncd", "ab        ", "cd        ", {1, 2}},
      {"a\tb", "a       b ", "          ", {0, 9}},
      {"\tx", "        x ", "          ", {0, 9}},
      {"abcdefghi\tX", "abcdefghi ", "X         ", {1, 1}},  // the last stop is the edge
      {"0123456789\bY", "012345678Y", "          ", {0, 10}},
      {"ab\a", "ab        ", "          ", {0, 2}},
  };
  for (const Case& c : cases) {
    SetUp();
    window_write(screen, c.text);
    EXPECT_EQ(row_text(0), c.row0) << testing::PrintToString(c.text);
    EXPECT_EQ(row_text(1), c.row1) << testing::PrintToString(c.text);
    EXPECT_EQ(cursor(), c.cursor) << testing::PrintToString(c.text);
  }
}

TEST_F(WindowText, BellRingsWithoutWritingACell) {
  const std::vector<Cell> cells = screen.cells;
  screen.dirty = false;
  window_putc(screen, '\a');
  EXPECT_EQ(screen.cells, cells);
  EXPECT_TRUE(screen.bell_pending);
  EXPECT_TRUE(screen.dirty);
}

TEST_F(WindowText, PrintfWritesItsPiecesUpTo255Characters) {
  screen = Screen(25, 120);
  window_open(screen, 0, 0, 4, 101, 0, 0x1E, 0x1F);  // 3 rows of 100
  window_printf(screen, std::string(200, 'p'), std::string(100, 'P'));
  EXPECT_EQ(text_at(screen, 1, 1, 100), std::string(100, 'p'));
  EXPECT_EQ(text_at(screen, 3, 1, 56), std::string(55, 'P') + " ");
  window_goto(screen, 0, 0);
  window_printf(screen, 42, '-', "x", text::zero_padded(7, 3), -5);
  EXPECT_EQ(text_at(screen, 1, 1, 10), "42-x007-5p");
  EXPECT_EQ(cursor(), std::make_pair(0, 9));
}

TEST_F(WindowText, WriteWidthGivesExactlyTheCellsAsked) {
  struct Case {
    std::string text;
    int n;
    std::string row0;
  };
  const Case cases[] = {
      {"abc", 5, "abc  #####"},
      {"abcdefgh", 3, "abc#######"},
      {"", 2, "  ########"},
      {"abc", 0, "##########"},
  };
  for (const Case& c : cases) {
    SetUp();
    window_write(screen, "##########");
    window_goto(screen, 0, 0);
    window_write_width(screen, c.text, c.n);
    EXPECT_EQ(row_text(0), c.row0) << c.text << " in " << c.n;
    EXPECT_EQ(cursor(), std::make_pair(0, c.n));
  }
}

TEST_F(WindowText, WriteUntilStopsAtTheLastColumnAndOnItsRow) {
  struct Case {
    std::string text;
    int start_col, last_col;
    std::string row0;  // over a row of '?'
  };
  const Case cases[] = {
      {"abcdefgh", 2, 5, "??abcd????"}, {"ab", 2, 5, "??ab??????"},
      {"a\tbcdef", 0, 9, "a       bc"}, {"\tX", 4, 6, "????   ???"},  // a tab's blanks only as far as the room goes
      {"ab\ncd", 0, 9, "ab????????"},   {"0123456789ABC", 0, 20, "0123456789"},  // never wraps
  };
  for (const Case& c : cases) {
    SetUp();
    window_write(screen, "??????????");
    window_goto(screen, 0, c.start_col);
    window_write_until(screen, c.text, c.last_col);
    EXPECT_EQ(row_text(0), c.row0) << c.text;
    EXPECT_EQ(row_text(1), "          ") << c.text << ": nothing on the next row";
  }
}

TEST_F(WindowText, CentreLineStartsAtHalfTheRoomLeftOfTheText) {
  struct Case {
    std::string text;
    int col;
  };
  const Case cases[] = {{"ab", 3}, {"abc", 3}, {"abcd", 2}, {"abcdefghi", 0}, {"abcdefghijkl", 0}};
  for (const Case& c : cases) {
    SetUp();
    window_goto(screen, 1, 7);
    set_window_attr(screen, 0x1B);
    window_centre_line(screen, c.text);
    const std::string shown = c.text.substr(0, 10 - static_cast<std::size_t>(c.col));
    EXPECT_EQ(text_at(screen, 7, 11 + c.col, static_cast<int>(shown.size())), shown) << c.text;
    EXPECT_TRUE(attrs_are(screen, 7, 11 + c.col, static_cast<int>(shown.size()), 0x1B)) << c.text;
    EXPECT_EQ(screen_cell(screen, 7, 21).ch, 0xB3) << c.text;
  }
}

TEST_F(WindowText, CentreAtWritesNothingWiderThanTheInterior) {
  struct Case {
    std::string text;
    int col;  // -1: not written
  };
  const Case cases[] = {{"ab", 4}, {"abc", 4}, {"abcd", 3}, {"abcdefghij", 0}, {"abcdefghijk", -1}};
  for (const Case& c : cases) {
    SetUp();
    const std::vector<Cell> cells = screen.cells;
    window_centre_at(screen, 2, 0x1C, c.text);
    if (c.col < 0) {
      EXPECT_EQ(screen.cells, cells) << c.text;
      continue;
    }
    EXPECT_EQ(text_at(screen, 8, 11 + c.col, static_cast<int>(c.text.size())), c.text);
    EXPECT_TRUE(attrs_are(screen, 8, 11 + c.col, static_cast<int>(c.text.size()), 0x1C));
    EXPECT_EQ(cursor(), std::make_pair(0, 0));
  }
}

TEST_F(WindowText, FixedPositionWritesAreCutAtTheRightEdgeAndLeaveTheCursor) {
  window_goto(screen, 1, 1);
  window_text_at(screen, 0, 7, 0x1F, "abcdef");
  window_printf_at(screen, 2, 8, 0x9F, 12345);
  window_repeat_at(screen, 1, 6, 0x1E, '*', 9);
  EXPECT_EQ(row_text(0), "       abc");
  EXPECT_EQ(row_text(1), "      ****");
  EXPECT_EQ(row_text(2), "        12");
  EXPECT_TRUE(attrs_are(screen, 8, 19, 2, 0x9F));
  EXPECT_TRUE(attrs_are(screen, 7, 17, 4, 0x1E));
  EXPECT_EQ(screen_cell(screen, 6, 21).ch, 0xB3);
  EXPECT_EQ(screen_cell(screen, 8, 21).ch, 0xB3);
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

TEST_F(WindowText, PrintfAtWritesItsPiecesUpTo159Characters) {
  screen = Screen(25, 200);
  window_open(screen, 0, 0, 4, 199, 0, 0x1E, 0x1F);
  window_printf_at(screen, 0, 0, 0x1F, std::string(150, 'q'), 1234567890123456789LL);
  EXPECT_EQ(text_at(screen, 1, 1, 160), std::string(150, 'q') + "123456789 ");
}

TEST_F(WindowText, ClearToEndOfLineBlanksFromTheCursorInTheWindowAttribute) {
  window_write(screen, "0123456789");
  window_goto(screen, 0, 4);
  set_window_attr(screen, 0x17);
  window_clear_eol(screen);
  EXPECT_EQ(row_text(0), "0123      ");
  EXPECT_TRUE(attrs_are(screen, 6, 11, 4, 0x1F));
  EXPECT_TRUE(attrs_are(screen, 6, 15, 6, 0x17));
  EXPECT_EQ(cursor(), std::make_pair(0, 4));
}

TEST(WindowTextWithoutWindow, OperationsDoNothing) {
  Screen screen;
  const std::vector<Cell> cells = screen.cells;
  window_write(screen, "text");
  window_text_at(screen, 0, 0, 0x1F, "text");
  window_clear_eol(screen);
  EXPECT_EQ(screen.cells, cells);
}

}  // namespace

}  // namespace logweed
