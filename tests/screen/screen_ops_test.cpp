// Operations on absolute screen positions, and the facts set at start-up.
#include <gtest/gtest.h>

#include "platform/terminal.h"
#include "screen/toolkit.h"
#include "screen_probe.h"

namespace logweed {

using screen_probe::attrs_are;
using screen_probe::text_at;

namespace {

class ScreenOps : public testing::Test {
 protected:
  void SetUp() override { toolkit_init_virtual(tk); }
  Toolkit tk;
};

TEST_F(ScreenOps, TextAtIsCutAtTheScreenEdgeAndLeavesTheCursor) {
  place_cursor(tk, 22, 0);
  screen_text_at(tk, 3, 76, 0x0E, "abcdef");
  EXPECT_EQ(text_at(tk, 3, 76, 4), "abcd");
  EXPECT_TRUE(attrs_are(tk, 3, 76, 4, 0x0E));
  EXPECT_EQ(text_at(tk, 4, 0, 2), "  ") << "nothing wraps onto the next row";
  EXPECT_EQ(tk.cursor_row, 22);
  EXPECT_EQ(tk.cursor_col, 0);
}

TEST_F(ScreenOps, ClearBlanksEverythingAndHomesTheCursor) {
  screen_probe::fill_pattern(tk);
  place_cursor(tk, 5, 5);
  screen_clear(tk, 0x17);
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(text_at(tk, row, 0, 80), std::string(80, ' '));
    EXPECT_TRUE(attrs_are(tk, row, 0, 80, 0x17));
  }
  EXPECT_EQ(tk.cursor_row, 0);
  EXPECT_EQ(tk.cursor_col, 0);
}

TEST_F(ScreenOps, FillIsClippedToTheScreen) {
  screen_fill(tk, 23, 78, 40, 120, 0xB0, 0x0F);
  EXPECT_EQ(text_at(tk, 23, 77, 3), " \xB0\xB0");
  EXPECT_EQ(text_at(tk, 24, 77, 3), " \xB0\xB0");
  EXPECT_TRUE(attrs_are(tk, 24, 78, 2, 0x0F));
  EXPECT_EQ(text_at(tk, 22, 78, 2), "  ");
}

TEST_F(ScreenOps, RowTextDropsTrailingBlanksAndSpeaksUnicode) {
  screen_text_at(tk, 6, 2, 0x07, "Usage:");
  screen_text_at(tk, 7, 0, 0x0F, "\xB0\xC4");
  EXPECT_EQ(screen_row_text(tk, 6), "  Usage:");
  EXPECT_EQ(screen_row_text(tk, 7), "\u2591\u2500");
  EXPECT_EQ(screen_row_text(tk, 8), "");
  EXPECT_EQ(screen_row_text(tk, 25), "");
}

TEST_F(ScreenOps, OnlyARealChangeMarksTheScreenForTheNextFrame) {
  screen_text_at(tk, 0, 0, 0x07, "same");
  tk.dirty = false;
  screen_text_at(tk, 0, 0, 0x07, "same");
  place_cursor(tk, tk.cursor_row, tk.cursor_col);
  EXPECT_FALSE(tk.dirty);
  screen_text_at(tk, 0, 0, 0x0F, "same");
  EXPECT_TRUE(tk.dirty);
  tk.dirty = false;
  cursor_hide(tk);
  EXPECT_TRUE(tk.dirty);
}

TEST_F(ScreenOps, CellsOffTheScreenReadAsBlanks) {
  EXPECT_EQ(screen_cell(tk, -1, 0), Cell{});
  EXPECT_EQ(screen_cell(tk, 0, 80), Cell{});
}

TEST(VirtualScreen, HasTheSizeAskedAndNoTerminal) {
  Toolkit tk;
  toolkit_init_virtual(tk, 50, 132);
  EXPECT_EQ(tk.screen_rows, 50);
  EXPECT_EQ(tk.screen_cols, 132);
  EXPECT_EQ(tk.cells.size(), 50u * 132u);
  EXPECT_FALSE(tk.terminal);
  EXPECT_FALSE(tk.desqview_present);
  EXPECT_EQ(tk.time_separator, ':');
}

TEST(TcxlInit, WithoutATerminalGivesTheStandardScreenAndDrawsNothing) {
  if (platform::output_is_terminal()) GTEST_SKIP() << "standard output is a terminal";
  Toolkit tk;
  TcxlInit(tk);
  EXPECT_FALSE(tk.terminal);
  EXPECT_EQ(tk.screen_rows, 25);
  EXPECT_EQ(tk.screen_cols, 80);
  EXPECT_EQ(tk.time_separator, ':');
  EXPECT_FALSE(tk.desqview_present);
  screen_text_at(tk, 0, 0, 0x07, "x");
  screen_refresh(tk, true);
  EXPECT_FALSE(tk.started);
  EXPECT_TRUE(tk.out.empty());
}

}  // namespace

}  // namespace logweed
