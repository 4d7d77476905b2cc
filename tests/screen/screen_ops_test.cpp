// Operations on absolute screen positions, and the facts set at start-up.
#include <gtest/gtest.h>

#include "platform/terminal.h"
#include "screen/screen.h"
#include "screen/toolkit.h"
#include "screen_probe.h"

namespace logweed {

using screen_probe::attrs_are;
using screen_probe::text_at;

namespace {

// Checks the calls that read and write a Screen by absolute row and column, and the state a
// Toolkit starts with. Each ScreenOps test gets a new Screen, changes it through the screen
// functions and looks at its cells, cursor or dirty flag. The later tests make a Toolkit instead,
// and check what drawing does to it before it is set up and when there is no terminal.
class ScreenOps : public testing::Test {
 protected:
  Screen screen;
};

TEST_F(ScreenOps, TextAtIsCutAtTheScreenEdgeAndLeavesTheCursor) {
  place_cursor(screen, 22, 0);
  // Four cells are left from column 76 to 79, so "ef" is dropped.
  screen_text_at(screen, 3, 76, 0x0E, "abcdef");
  EXPECT_EQ(text_at(screen, 3, 76, 4), "abcd");
  EXPECT_TRUE(attrs_are(screen, 3, 76, 4, 0x0E));
  EXPECT_EQ(text_at(screen, 4, 0, 2), "  ") << "nothing wraps onto the next row";
  EXPECT_EQ(screen.cursor_row, 22);
  EXPECT_EQ(screen.cursor_col, 0);
}

TEST_F(ScreenOps, ClearBlanksEverythingAndHomesTheCursor) {
  screen_probe::fill_pattern(screen);
  place_cursor(screen, 5, 5);
  screen_clear(screen, 0x17);
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(text_at(screen, row, 0, 80), std::string(80, ' '));
    EXPECT_TRUE(attrs_are(screen, row, 0, 80, 0x17));
  }
  EXPECT_EQ(screen.cursor_row, 0);
  EXPECT_EQ(screen.cursor_col, 0);
}

TEST_F(ScreenOps, FillIsClippedToTheScreen) {
  // The far corner counts as part of the fill, so clipping leaves rows 23 and 24, columns 78 and
  // 79.
  screen_fill(screen, 23, 78, 40, 120, 0xB0, 0x0F);
  EXPECT_EQ(text_at(screen, 23, 77, 3), " \xB0\xB0");
  EXPECT_EQ(text_at(screen, 24, 77, 3), " \xB0\xB0");
  EXPECT_TRUE(attrs_are(screen, 24, 78, 2, 0x0F));
  EXPECT_EQ(text_at(screen, 22, 78, 2), "  ");
}

TEST_F(ScreenOps, RowTextDropsTrailingBlanksAndSpeaksUnicode) {
  screen_text_at(screen, 6, 2, 0x07, "Usage:");
  screen_text_at(screen, 7, 0, 0x0F, "\xB0\xC4");
  EXPECT_EQ(screen_row_text(screen, 6), "  Usage:");
  EXPECT_EQ(screen_row_text(screen, 7), "\u2591\u2500");
  EXPECT_EQ(screen_row_text(screen, 8), "");
  // Row 25 is one past the last and gives an empty text, as a blank row does.
  EXPECT_EQ(screen_row_text(screen, 25), "");
}

TEST_F(ScreenOps, OnlyARealChangeMarksTheScreenForTheNextFrame) {
  screen_text_at(screen, 0, 0, 0x07, "same");
  // Reset by hand, since no frame is drawn here to do it.
  screen.dirty = false;
  screen_text_at(screen, 0, 0, 0x07, "same");
  place_cursor(screen, screen.cursor_row, screen.cursor_col);
  EXPECT_FALSE(screen.dirty);
  // The same letters in another colour count as a change.
  screen_text_at(screen, 0, 0, 0x0F, "same");
  EXPECT_TRUE(screen.dirty);
  screen.dirty = false;
  cursor_hide(screen);
  EXPECT_TRUE(screen.dirty);
}

TEST_F(ScreenOps, CellsOffTheScreenReadAsBlanks) {
  EXPECT_EQ(screen_cell(screen, -1, 0), Cell{});
  EXPECT_EQ(screen_cell(screen, 0, 80), Cell{});
}

TEST(VirtualScreen, HasTheSizeAskedAndNoTerminal) {
  const Screen screen(50, 132);
  EXPECT_EQ(screen.screen_rows, 50);
  EXPECT_EQ(screen.screen_cols, 132);
  EXPECT_EQ(screen.cells.size(), 50u * 132u);
  Toolkit tk;
  toolkit_init_virtual(tk, 50, 132);
  EXPECT_EQ(tk.screen.cells.size(), 50u * 132u);
  EXPECT_FALSE(tk.terminal());
  EXPECT_FALSE(tk.desqview_present);
  EXPECT_EQ(tk.time_separator, ':');
}

TEST(VirtualScreen, BeforeTheToolkitIsInitialisedThereIsNothingToDrawOn) {
  Toolkit tk;
  // Unlike a default Screen, the one in a new Toolkit has no cells, so the writes below must find
  // nothing to change.
  EXPECT_TRUE(tk.screen.cells.empty());
  EXPECT_FALSE(tk.terminal());
  screen_text_at(tk.screen, 0, 0, 0x07, "x");
  screen_fill(tk.screen, 0, 0, 24, 79, 'x', 0x07);
  EXPECT_TRUE(tk.screen.cells.empty());
  EXPECT_FALSE(tk.screen.dirty);
  EXPECT_EQ(screen_row_text(tk.screen, 0), "");
  // Shutting down must also work for a toolkit that was never initialised.
  toolkit_shutdown(tk);
}

TEST(TcxlInit, WithoutATerminalGivesTheStandardScreenAndDrawsNothing) {
  if (platform::output_is_terminal()) GTEST_SKIP() << "standard output is a terminal";
  Toolkit tk;
  TcxlInit(tk);
  EXPECT_FALSE(tk.terminal());
  EXPECT_EQ(tk.screen.screen_rows, 25);
  EXPECT_EQ(tk.screen.screen_cols, 80);
  EXPECT_EQ(tk.time_separator, ':');
  EXPECT_FALSE(tk.desqview_present);
  // Marks the screen dirty. Drawing a frame would clear that, so the flag still being set at the
  // end proves that the refresh and the shutdown drew none.
  screen_text_at(tk.screen, 0, 0, 0x07, "x");
  screen_refresh(tk, true);
  toolkit_shutdown(tk);
  EXPECT_TRUE(tk.screen.dirty) << "no frame was drawn from the screen";
}

}  // namespace

}  // namespace logweed
