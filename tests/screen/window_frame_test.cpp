// Window frames: borders, saving and restoring the cells beneath, and
// drawing on and around the border.
#include <gtest/gtest.h>

#include <algorithm>

#include "screen/screen.h"
#include "screen/window.h"
#include "screen_probe.h"

namespace logweed {

using screen_probe::attrs_are;
using screen_probe::text_at;

namespace {

class WindowFrame : public testing::Test {
 protected:
  void SetUp() override {
    screen = Screen();
    screen_probe::fill_pattern(screen);
    before = screen.cells;
  }
  Screen screen;
  std::vector<Cell> before;
};

TEST_F(WindowFrame, OpenDrawsTheBorderClearsTheInteriorAndKeepsTheRest) {
  struct Case {
    int box;
    std::string corners;  // top-left, top-right, bottom-left, bottom-right
    unsigned char horizontal, vertical;
  };
  for (const Case& c : {Case{0, "\xDA\xBF\xC0\xD9", 0xC4, 0xB3}, Case{1, "\xC9\xBB\xC8\xBC", 0xCD, 0xBA}}) {
    SCOPED_TRACE(c.box);
    SetUp();
    window_open(screen, 2, 10, 6, 30, c.box, 0x1E, 0x17);
    EXPECT_EQ(
        text_at(screen, 2, 10, 1) + text_at(screen, 2, 30, 1) + text_at(screen, 6, 10, 1) + text_at(screen, 6, 30, 1),
        c.corners);
    EXPECT_EQ(screen_cell(screen, 2, 20).ch, c.horizontal);
    EXPECT_EQ(screen_cell(screen, 6, 11).ch, c.horizontal);
    EXPECT_EQ(screen_cell(screen, 4, 10).ch, c.vertical);
    EXPECT_EQ(screen_cell(screen, 4, 30).ch, c.vertical);
    EXPECT_TRUE(attrs_are(screen, 2, 10, 21, 0x1E));
    EXPECT_TRUE(attrs_are(screen, 4, 30, 1, 0x1E));
    EXPECT_EQ(text_at(screen, 3, 11, 19), std::string(19, ' '));
    EXPECT_TRUE(attrs_are(screen, 5, 11, 19, 0x17));
    // Just outside the frame nothing changed.
    EXPECT_EQ(screen_cell(screen, 1, 10), before[1 * 80 + 10]);
    EXPECT_EQ(screen_cell(screen, 4, 31), before[4 * 80 + 31]);
    EXPECT_EQ(screen_cell(screen, 7, 30), before[7 * 80 + 30]);
    EXPECT_EQ(window_attr(screen), 0x17);
  }
}

TEST_F(WindowFrame, GrowingFromTheCentreEndsAsTheWindowOpenedAtOnce) {
  for (const int box : {0, 1}) {
    Screen at_once;
    screen_probe::fill_pattern(at_once);
    SetUp();
    window_open(at_once, 11, 0, 22, 79, box, 0x1E, 0x1E);
    window_open(screen, 11, 0, 22, 79, box + 128, 0x1E, 0x1E);
    EXPECT_EQ(screen.cells, at_once.cells) << "box " << box;
    EXPECT_EQ(screen.windows.back().box, box);
    EXPECT_EQ(screen.windows.back().under, at_once.windows.back().under);
  }
}

TEST_F(WindowFrame, GrowingHoldsEachStepForTwentyMilliseconds) {
  // The pictures held while the Statistics window grows: boxes from its
  // centre, a row and two columns more per side each step.
  struct Held {
    int ms;
    std::vector<Cell> cells;
  };
  std::vector<Held> held;
  screen.hold_picture = [&held](Screen& shown, int ms) { held.push_back({ms, shown.cells}); };
  window_open(screen, 11, 0, 22, 79, 128, 0x1E, 0x17);
  // Centre (16, 39): the box spans the rows at step 6 and the columns at
  // step 20, which is the whole window and not held.
  ASSERT_EQ(held.size(), 19u);
  for (std::size_t i = 0; i < held.size(); ++i) {
    const int step = static_cast<int>(i) + 1;
    const auto at = [&cells = held[i].cells](int row, int col) {
      return cells[static_cast<std::size_t>(row) * 80 + static_cast<std::size_t>(col)];
    };
    EXPECT_EQ(held[i].ms, 20) << "step " << step;
    const int top = std::max(11, 16 - step), left = std::max(0, 39 - 2 * step);
    const int bottom = std::min(22, 16 + step), right = std::min(79, 39 + 2 * step);
    EXPECT_EQ(at(top, left).ch, 0xDA) << "step " << step;
    EXPECT_EQ(at(bottom, right).ch, 0xD9) << "step " << step;
    EXPECT_EQ(at(16, right - 1).ch, ' ') << "step " << step << ": the interior is cleared";
    if (left > 0) {
      EXPECT_EQ(at(16, left - 1), before[16 * 80 + left - 1]) << "step " << step << ": nothing left of the box";
    }
    if (right < 79) {
      EXPECT_EQ(at(16, right + 1), before[16 * 80 + right + 1]) << "step " << step << ": nothing right of it";
    }
  }
  EXPECT_NE(held.back().cells, screen.cells) << "the last held step is short of the whole window";
  EXPECT_EQ(screen_cell(screen, 22, 0).ch, 0xC0);
  const std::size_t opened = held.size();
  window_open(screen, 2, 2, 6, 12, 1, 0x1E, 0x17);
  EXPECT_EQ(held.size(), opened) << "a window opened without 128 holds nothing";
}

TEST_F(WindowFrame, CentredOpenKeepsTheWidthAndDropsTheRemainder) {
  struct Case {
    int screen_cols, left, right, expected_left;
  };
  const Case cases[] = {
      {80, 0, 49, 15},   // 50 columns wide
      {80, 0, 50, 14},   // 51 wide: (80 - 51) / 2 = 14.5
      {132, 0, 49, 41},  // a wider screen centres across its full width
      {80, 7, 56, 15},   // the left column given does not matter
  };
  for (const Case& c : cases) {
    screen = Screen(25, c.screen_cols);
    window_open_centred(screen, 0, c.left, 6, c.right, 1, 0x1E, 0x1A);
    const Window& w = screen.windows.back();
    EXPECT_EQ(w.left, c.expected_left) << c.screen_cols << " columns, " << c.left << ".." << c.right;
    EXPECT_EQ(w.right - w.left, c.right - c.left);
    EXPECT_EQ(screen_cell(screen, 0, c.expected_left).ch, 0xC9);
  }
}

TEST_F(WindowFrame, ReleaseLeavesTheImageAndMakesThePreviousWindowCurrent) {
  window_open(screen, 2, 2, 8, 40, 0, 0x1E, 0x1F);
  window_open(screen, 4, 10, 6, 20, 1, 0x1E, 0x1A);
  const std::vector<Cell> drawn = screen.cells;
  window_release(screen);
  EXPECT_EQ(screen.cells, drawn);
  window_text_at(screen, 0, 0, 0x1F, "A");
  EXPECT_EQ(text_at(screen, 3, 3, 1), "A");
}

TEST_F(WindowFrame, MoveUncoversWhatWasBeneathAndCarriesTheWindow) {
  window_open(screen, 2, 2, 6, 12, 0, 0x1E, 0x1F);
  window_write(screen, "XY");
  const std::vector<Cell> opened = screen.cells;
  // One row down overlaps the old place; then far away; then back home.
  window_move(screen, 3, 2);
  EXPECT_EQ(screen_cell(screen, 2, 5), before[2 * 80 + 5]) << "old top row uncovered";
  EXPECT_EQ(text_at(screen, 4, 3, 2), "XY");
  EXPECT_EQ(screen_cell(screen, 3, 2).ch, 0xDA);
  window_move(screen, 15, 40);
  for (int row = 2; row <= 7; ++row) {
    for (int col = 2; col <= 12; ++col) ASSERT_EQ(screen_cell(screen, row, col), before[row * 80 + col]);
  }
  EXPECT_EQ(text_at(screen, 16, 41, 2), "XY");
  window_write(screen, "Z");  // the cursor moves with the window
  EXPECT_EQ(text_at(screen, 16, 41, 3), "XYZ");
  window_move(screen, 2, 2);
  window_release(screen);
  std::vector<Cell> expected = opened;
  expected[3 * 80 + 5].ch = 'Z';
  EXPECT_EQ(screen.cells, expected);
}

TEST_F(WindowFrame, TitleIsCentredInTheTopBorderAndCutToFit) {
  struct Case {
    int left, right;
    std::string text, shown;
    int col;
  };
  const Case cases[] = {
      {0, 79, "Statistics", "Statistics", 35},
      {0, 79, " Archiving Window ", " Archiving Window ", 31},
      {10, 20, "ABC", "ABC", 14},
      {10, 20, "ABCDEFGHIJKL", "ABCDEFGHI", 11},  // the corners stay
  };
  for (const Case& c : cases) {
    SetUp();
    window_open(screen, 11, c.left, 22, c.right, 0, 0x1E, 0x1E);
    window_title(screen, c.text, 0x1B);
    EXPECT_EQ(text_at(screen, 11, c.col, static_cast<int>(c.shown.size())), c.shown) << c.text;
    EXPECT_TRUE(attrs_are(screen, 11, c.col, static_cast<int>(c.shown.size()), 0x1B)) << c.text;
    EXPECT_EQ(screen_cell(screen, 11, c.col - 1).ch, c.col - 1 == c.left ? 0xDA : 0xC4) << c.text;
    EXPECT_EQ(screen_cell(screen, 11, c.right).ch, 0xBF) << c.text;
  }
}

TEST_F(WindowFrame, BorderTextIsRefusedWhenItWouldPassTheRightBorder) {
  struct Case {
    std::string text;
    int offset;
    bool written;
  };
  const Case cases[] = {
      {" Masking: Off ", 64, true},       // ends in column 77
      {" Masking: Disabled ", 59, true},  // ends in column 77
      {"1234567890", 70, true},           // ends on the corner, column 79
      {"1234567890", 71, false},          // would end in column 80
      {"AB", -1, false},
  };
  for (const Case& c : cases) {
    SetUp();
    window_open(screen, 11, 0, 22, 79, 0, 0x1E, 0x1E);
    const std::vector<Cell> framed = screen.cells;
    window_border_text(screen, c.text, c.offset, 0x1D);
    if (c.written) {
      EXPECT_EQ(text_at(screen, 11, c.offset, static_cast<int>(c.text.size())), c.text);
      EXPECT_TRUE(attrs_are(screen, 11, c.offset, static_cast<int>(c.text.size()), 0x1D));
    } else {
      EXPECT_EQ(screen.cells, framed) << c.text << " at " << c.offset;
    }
  }
}

TEST_F(WindowFrame, ShadowRecoloursTwoColumnsRightAndTheRowBelow) {
  window_open(screen, 0, 15, 6, 64, 1, 0x1E, 0x1A);
  window_shadow(screen, 0x08);
  for (int row = 1; row <= 7; ++row) {
    EXPECT_TRUE(attrs_are(screen, row, 65, 2, 0x08)) << "row " << row;
    EXPECT_EQ(screen_cell(screen, row, 65).ch, before[row * 80 + 65].ch) << "characters stay";
  }
  EXPECT_TRUE(attrs_are(screen, 7, 17, 50, 0x08));
  // The shadow falls one row down and two columns right.
  EXPECT_EQ(screen_cell(screen, 0, 65), before[65]);
  EXPECT_EQ(screen_cell(screen, 7, 16), before[7 * 80 + 16]);
  EXPECT_EQ(screen_cell(screen, 8, 66), before[8 * 80 + 66]);
  EXPECT_EQ(screen_cell(screen, 3, 67), before[3 * 80 + 67]);
  EXPECT_TRUE(attrs_are(screen, 6, 15, 50, 0x1E)) << "the window itself keeps its colours";
}

TEST_F(WindowFrame, DividerIsCutToTheInteriorAndJoinedToTheBorders) {
  struct Case {
    int window_box, line_box;
    unsigned char line, left_tee, right_tee;
  };
  const Case cases[] = {
      {0, 0, 0xC4, 0xC3, 0xB4},  // ├─┤
      {0, 1, 0xCD, 0xC6, 0xB5},  // ╞═╡
      {1, 0, 0xC4, 0xC7, 0xB6},  // ╟─╢
      {1, 1, 0xCD, 0xCC, 0xB9},  // ╠═╣
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "window box " << c.window_box << ", line box " << c.line_box);
    SetUp();
    window_open(screen, 11, 0, 22, 79, c.window_box, 0x1E, 0x1E);
    window_divider(screen, 5, 0, 79, c.line_box, 0x1E);
    EXPECT_EQ(screen_cell(screen, 17, 0).ch, c.left_tee);
    EXPECT_EQ(screen_cell(screen, 17, 79).ch, c.right_tee);
    EXPECT_EQ(text_at(screen, 17, 1, 78), std::string(78, static_cast<char>(c.line)));
  }
}

TEST_F(WindowFrame, DividerThatReachesNoSideLeavesTheBordersAlone) {
  window_open(screen, 11, 0, 22, 79, 0, 0x1E, 0x1E);
  window_divider(screen, 2, 10, 5, 0, 0x1B);
  EXPECT_EQ(text_at(screen, 14, 10, 7), " \xC4\xC4\xC4\xC4\xC4 ");
  EXPECT_TRUE(attrs_are(screen, 14, 11, 5, 0x1B));
  EXPECT_EQ(screen_cell(screen, 14, 0).ch, 0xB3);
  EXPECT_EQ(screen_cell(screen, 14, 79).ch, 0xB3);
  window_divider(screen, 3, 70, 50, 0, 0x1E);  // runs to the right side only
  EXPECT_EQ(screen_cell(screen, 15, 0).ch, 0xB3);
  EXPECT_EQ(screen_cell(screen, 15, 79).ch, 0xB4);
}

}  // namespace

}  // namespace logweed
