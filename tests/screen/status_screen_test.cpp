// The status display as a grid of cell texts and colours, for sample runs.
#include "screen/status_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "core/counters.h"
#include "core/settings.h"
#include "screen/status_display.h"
#include "screen/toolkit.h"
#include "screen_probe.h"

namespace logweed {

using screen_probe::attrs_are;
using screen_probe::text_at;

namespace {

// What the display shows of a run: what it was asked, its counts, and the
// screen it is drawn on.
struct ScreenRun : Settings, RunCounters {
  Toolkit tk;
};

// Statistics window positions: window row r is screen row 12 + r, window
// column k screen column 1 + k.
constexpr int srow(int r) { return 12 + r; }
// The Recalc Date value at window position (4, 15) is therefore at screen position (16, 16).
constexpr int scol(int k) { return 1 + k; }

class StatusScreen : public testing::Test {
 protected:
  void SetUp() override {
    toolkit_init_virtual(run.tk);
    run.log_type = LogType::FD;
    run.days_to_keep = 7;
    run.log_display_name = "FD.LOG";
    run.today = {15, 6, 1993};
    run.save_date = {8, 6, 1993};
    run.starting_size = 123456;
    run.archiver_value = "PKZIP.EXE -ex";
    run.exploding = false;
  }
  void draw() { draw_status_screen(run.tk, run, run.masking, run.starting_size); }
  // Text at a window position of the Statistics window.
  [[nodiscard]] std::string field_text(int r, int k, int n) const {
    return text_at(run.tk.screen, srow(r), scol(k), n);
  }

  ScreenRun run;
};

struct Expected {
  int row, col;  // screen position
  std::string text;
  unsigned char attr;
};

void expect_cells(const Screen& screen, const std::vector<Expected>& cells) {
  for (const Expected& e : cells) {
    const int n = static_cast<int>(e.text.size());
    EXPECT_EQ(screen_probe::unicode(text_at(screen, e.row, e.col, n)), screen_probe::unicode(e.text))
        << "at (" << e.row << ", " << e.col << ")";
    EXPECT_TRUE(attrs_are(screen, e.row, e.col, n, e.attr)) << screen_probe::unicode(e.text);
  }
}

TEST(Banner, FitsTheTitleWindowAndNamesTheProgram) {
  EXPECT_TRUE(banner_text().starts_with("LOGWEED v1.3 "));
  // The window is four columns wider than the banner, for two borders and a blank on either side:
  // 76 + 4 = 80.
  EXPECT_LE(banner_text().size(), 76u);
  // The interior is the banner plus two columns, and the tagline has 38 characters, so 36 + 2 is
  // the least that holds it.
  EXPECT_GE(banner_text().size(), 36u) << "the tagline must fit under it";
}

TEST_F(StatusScreen, PaintsTheTitleWindowOverTheShadedBackground) {
  draw();
  const Screen& screen = run.tk.screen;
  const int length = static_cast<int>(banner_text().size());
  const int left = (80 - length - 4) / 2;
  const int right = left + length + 3;
  expect_cells(screen, {
                           {0, 0, "\xB0\xB0\xB0", 0x0F},
                           {24, 0, std::string(80, '\xB0'), 0x0F},
                           {10, 0, std::string(80, '\xB0'), 0x0F},
                           {0, left, "\xC9\xCD", 0x1E},
                           {0, right, "\xBB", 0x1E},
                           {3, left, "\xBA", 0x1E},
                           {6, left, "\xC8", 0x1E},
                           {6, right, "\xBC", 0x1E},
                           {1, left + 1, " ", 0x1A},
                           {1, left + 2, std::string(banner_text()), 0x1B},
                           {1, right - 1, " ", 0x1A},
                           {2, left + 1, std::string(static_cast<std::size_t>(length + 2), ' '), 0x1A},
                           {4, left + 1 + (length + 2) / 2 - 19, "The one-and-only universal log trimmer", 0x1C},
                           // The drop shadow, characters kept.
                           {1, right + 1, "\xB0\xB0", 0x08},
                           {7, right + 1, "\xB0\xB0", 0x08},
                           {7, left + 2, std::string(static_cast<std::size_t>(length + 2), '\xB0'), 0x08},
                           {0, right + 1, "\xB0", 0x0F},
                           {7, left + 1, "\xB0", 0x0F},
                       });
}

TEST_F(StatusScreen, PaintsTheStatisticsWindowFrame) {
  draw();
  const Screen& screen = run.tk.screen;
  expect_cells(screen, {
                           {11, 0, "\xDA\xC4\xC4", 0x1E},
                           {11, 3, " DESQview: Not Installed ", 0x1D},
                           {11, 28, "\xC4", 0x1E},
                           {11, 35, "Statistics", 0x1B},
                           {11, 64, " Masking: Off ", 0x1D},
                           {11, 78, "\xC4\xBF", 0x1E},
                           {12, 0, "\xB3", 0x1E},
                           {12, 79, "\xB3", 0x1E},
                           {17, 0, "\xC3" + std::string(34, '\xC4'), 0x1E},
                           {17, 35, "Activity", 0x1B},
                           {17, 43, std::string(36, '\xC4') + "\xB4", 0x1E},
                           {22, 0, "\xC0" + std::string(78, '\xC4') + "\xD9", 0x1E},
                       });
  EXPECT_TRUE(attrs_are(screen, 18, 1, 78, 0x1E)) << "the interior is cleared in 0x1E";
  // Painting leaves the Statistics window current, writing in 0x1F.
  ASSERT_EQ(screen.windows.size(), 1u);
  EXPECT_EQ(screen.windows.back().top, 11);
  EXPECT_EQ(window_attr(screen), 0x1F);
}

TEST_F(StatusScreen, PaintsEveryLabelAndValue) {
  draw();
  expect_cells(run.tk.screen, {
                                  {srow(0), scol(1), "Log Filename: ", 0x1E},
                                  {srow(1), scol(1), "Current Date: ", 0x1E},
                                  {srow(2), scol(4), "Save Date: ", 0x1E},
                                  {srow(3), scol(1), "Days to save: ", 0x1E},
                                  {srow(4), scol(2), "Recalc Date: ", 0x1E},
                                  {srow(0), scol(50), "Log type: ", 0x1E},
                                  {srow(1), scol(50), "Log size: ", 0x1E},
                                  {srow(2), scol(46), "Trimmed size: ", 0x1E},
                                  {srow(3), scol(54), "Gain: ", 0x1E},
                                  {srow(4), scol(49), "Archiving: ", 0x1E},
                                  {srow(7), scol(1), "Search: ", 0x1E},
                                  {srow(7), scol(49), "Recalc(s): ", 0x1E},
                                  {srow(9), scol(1), "Status: ", 0x1E},
                                  {srow(0), scol(15), "FD.LOG", 0x1F},
                                  {srow(1), scol(15), "15/06/93", 0x1F},
                                  {srow(2), scol(15), "08/06/93", 0x1F},
                                  {srow(3), scol(15), "7", 0x1F},
                                  {srow(4), scol(15), "08/06/93", 0x1F},
                                  {srow(0), scol(60), "FrontDoor", 0x1F},
                                  {srow(1), scol(60), "123456 bytes", 0x1F},
                                  {srow(2), scol(60), "Working ...", 0x9F},
                                  {srow(3), scol(60), "Working ...", 0x9F},
                                  {srow(4), scol(60), "Off", 0x1F},
                                  {srow(7), scol(60), "0", 0x1F},
                                  // Search and Status start empty.
                                  {srow(7), scol(8), std::string(41, ' '), 0x1E},
                                  {srow(9), scol(8), std::string(70, ' '), 0x1E},
                              });
}

TEST_F(StatusScreen, GrowingWindowsEndInTheSamePicture) {
  draw();
  const std::vector<Cell> at_once = run.tk.screen.cells;
  run.exploding = true;
  toolkit_init_virtual(run.tk);
  draw();
  EXPECT_EQ(run.tk.screen.cells, at_once);
}

TEST_F(StatusScreen, MaskingBoxTellsTheModeAndEndsNearTheRightCorner) {
  struct Case {
    MaskingMode mode;
    std::string text;
    int col;
  };
  const Case cases[] = {
      {MaskingMode::Off, " Masking: Off ", 64},
      {MaskingMode::On, " Masking: On ", 64},
      {MaskingMode::Disabled, " Masking: Disabled ", 59},
  };
  for (const Case& c : cases) {
    SetUp();
    run.masking = c.mode;
    draw();
    const int end = c.col + static_cast<int>(c.text.size());
    expect_cells(run.tk.screen, {{11, c.col - 1, "\xC4", 0x1E}, {11, c.col, c.text, 0x1D}, {11, end, "\xC4", 0x1E}});
    EXPECT_EQ(text_at(run.tk.screen, 11, 79, 1), "\xBF");
  }
}

TEST_F(StatusScreen, DesqviewBoxTellsWhetherItIsInstalled) {
  run.tk.desqview_present = true;
  draw();
  expect_cells(run.tk.screen, {{11, 3, " DESQview: Installed ", 0x1D}, {11, 24, "\xC4", 0x1E}});
}

// The year is written as years since 1900, so 1993 gives 93 but 2000 gives 100 and the date grows
// to nine characters. CalDate holds the day first, whichever order is displayed.
TEST_F(StatusScreen, DatesAreMonthFirstForDBridgeAndDayFirstOtherwise) {
  struct Case {
    LogType type;
    CalDate today, save;
    std::string today_text, save_text;
  };
  const Case cases[] = {
      {LogType::DB, {7, 6, 1993}, {31, 5, 1993}, "06/07/93", "05/31/93"},
      {LogType::FD, {7, 6, 1993}, {31, 5, 1993}, "07/06/93", "31/05/93"},
      {LogType::BK, {1, 1, 2000}, {25, 12, 1999}, "01/01/100", "25/12/99"},
      {LogType::DB, {9, 3, 2003}, {2, 3, 2003}, "03/09/103", "03/02/103"},
      {LogType::EZ, {9, 3, 2003}, {2, 3, 2003}, "09/03/103", "02/03/103"},
  };
  for (const Case& c : cases) {
    SetUp();
    run.log_type = c.type;
    run.today = c.today;
    run.save_date = c.save;
    draw();
    // Reading ten cells and padding the expected text also catches stray characters after the
    // date.
    EXPECT_EQ(field_text(1, 15, 10), c.today_text + std::string(10 - c.today_text.size(), ' '));
    EXPECT_EQ(field_text(2, 15, 10), c.save_text + std::string(10 - c.save_text.size(), ' '));
    EXPECT_EQ(field_text(4, 15, 10), c.save_text + std::string(10 - c.save_text.size(), ' '));
  }
}

TEST_F(StatusScreen, LogTypeNames) {
  const char* names[] = {"D'Bridge", "FrontDoor", "RemoteAccess", "TosScan",
                         "FileMgr",  "Tick",      "EzyCom",       "BinkleyTerm"};
  for (int type = 1; type <= 8; ++type) {
    SetUp();
    run.log_type = static_cast<LogType>(type);
    draw();
    const std::string name = names[type - 1];
    // The extra blank makes sure that the name ends there and is not just the start of a longer
    // one.
    EXPECT_EQ(field_text(0, 60, static_cast<int>(name.size()) + 1), name + " ") << type;
  }
}

TEST_F(StatusScreen, ArchiverValueFillsExactlyEighteenCells) {
  struct Case {
    std::string value;
    std::string shown;
  };
  const Case cases[] = {
      {"C:\\UTIL\\PKZIP.EXE -ex -a -whatever", "C:\\UTIL\\PKZIP.EXE "},
      {"LHA.EXE a", "LHA.EXE a         "},
  };
  for (const Case& c : cases) {
    SetUp();
    run.archiving = true;
    run.archiver_value = c.value;
    draw();
    expect_cells(run.tk.screen, {{srow(4), scol(60), c.shown, 0x1F}, {srow(4), 79, "\xB3", 0x1E}});
    EXPECT_EQ(field_text(5, 0, 3), "\xC4\xC4\xC4") << "nothing wrapped onto the divider";
  }
}

TEST_F(StatusScreen, WiderAndTallerScreensKeepTheStatisticsWindowInPlace) {
  toolkit_init_virtual(run.tk, 50, 132);
  draw();
  const Screen& screen = run.tk.screen;
  const int left = (132 - static_cast<int>(banner_text().size()) - 4) / 2;
  expect_cells(screen, {
                           {49, 0, std::string(132, '\xB0'), 0x0F},
                           {0, left, "\xC9", 0x1E},
                           {11, 0, "\xDA", 0x1E},
                           {11, 79, "\xBF", 0x1E},
                           {11, 80, "\xB0", 0x0F},
                           {22, 79, "\xD9", 0x1E},
                           {22, 80, "\xB0", 0x0F},
                           {23, 0, "\xB0", 0x0F},
                       });
}

class StatusFields : public StatusScreen {
 protected:
  // The painted display is the starting point here. SetUp is virtual, so a loop that calls it
  // again also gets the display redrawn.
  void SetUp() override {
    StatusScreen::SetUp();
    draw();
  }
};

TEST_F(StatusFields, PutFieldWritesAtTheFieldsValuePosition) {
  struct Case {
    Field field;
    int r, k;
  };
  const Case cases[] = {
      {Field::LogFilename, 0, 15}, {Field::CurrentDate, 1, 15}, {Field::SaveDate, 2, 15}, {Field::DaysToSave, 3, 15},
      {Field::RecalcDate, 4, 15},  {Field::LogType, 0, 60},     {Field::LogSize, 1, 60},  {Field::TrimmedSize, 2, 60},
      {Field::Gain, 3, 60},        {Field::Archiving, 4, 60},   {Field::Search, 7, 9},    {Field::Recalcs, 7, 60},
      {Field::Status, 9, 9},
  };
  for (const Case& c : cases) {
    SetUp();
    window_goto(run.tk.screen, 8, 3);
    put_field(run.tk, c.field, "v", '=', 42);
    expect_cells(run.tk.screen, {{srow(c.r), scol(c.k), "v=42", 0x1F}});
    EXPECT_EQ(run.tk.screen.windows.back().cur_row, 8) << "the cursor stays";
    EXPECT_EQ(run.tk.screen.windows.back().cur_col, 3);
  }
}

TEST_F(StatusFields, ClearFieldLeavesTheCursorForTheNewValue) {
  clear_field(run.tk, Field::TrimmedSize);
  EXPECT_EQ(field_text(2, 60, 18), std::string(18, ' '));
  EXPECT_TRUE(attrs_are(run.tk.screen, srow(2), scol(60), 18, 0x1F));
  window_printf(run.tk.screen, 1000, " bytes");
  expect_cells(run.tk.screen, {{srow(2), scol(60), "1000 bytes ", 0x1F}});
}

TEST_F(StatusFields, SearchKeepsAnOlderTailWhileStatusBlanksIt) {
  show_search(run.tk, "Looking at line 123456");
  show_search(run.tk, "Line 7");
  EXPECT_EQ(field_text(7, 9, 22), "Line 7g at line 123456");
  show_status(run.tk, "Searching for save date ...");
  show_status(run.tk, "Done");
  EXPECT_EQ(field_text(9, 9, 27), "Done" + std::string(23, ' '));
}

TEST_F(StatusFields, BlinkingStatusTextUsesTheWindowAttribute) {
  set_window_attr(run.tk.screen, 0x9F);
  show_status(run.tk, "Searching for save date ...");
  set_window_attr(run.tk.screen, 0x1F);
  expect_cells(run.tk.screen, {{srow(9), scol(9), "Searching for save date ...", 0x9F}});
  show_status(run.tk, "Copying");
  expect_cells(run.tk.screen, {{srow(9), scol(9), "Copying" + std::string(20, ' '), 0x1F}});
}

TEST_F(StatusFields, StatusTextFillingItsRoomDoesNotScroll) {
  const std::string full(69, '=');
  show_status(run.tk, full);
  EXPECT_EQ(field_text(9, 9, 69), full);
  EXPECT_EQ(field_text(0, 1, 13), "Log Filename:");
}

TEST_F(StatusFields, RecalcCountOverwritesInPlace) {
  show_recalc_count(run.tk, 12);
  show_recalc_count(run.tk, 3);
  expect_cells(run.tk.screen, {{srow(7), scol(60), "32", 0x1F}});
}

TEST_F(StatusFields, FlashEndsWithTheTextBlinkingInTheField) {
  flash_field(run.tk, Field::RecalcDate, "09/06/93%d");
  expect_cells(run.tk.screen, {{srow(4), scol(15), "09/06/93%d", 0x9F}});
  EXPECT_EQ(window_attr(run.tk.screen), 0x1F);
}

TEST_F(StatusFields, SearchTextsEndBeforeTheRecalcsLabel) {
  // The FrontDoor-family text for a year of three and of four digits, with
  // its trailing blanks: cut after window column 48, the label stays whole.
  struct Case {
    std::string text, shown;
  };
  const Case cases[] = {
      {"Working on ... Thu 17 Dec 126            ", "Working on ... Thu 17 Dec 126           "},
      {"Working on ... Thu 17 Dec 2026            ", "Working on ... Thu 17 Dec 2026          "},
      {"Found at Thu 17 Dec 2026               ", "Found at Thu 17 Dec 2026               "},
      {std::string(60, 'x'), std::string(40, 'x')},
      {"tab\tand on past the label and beyond it all", "tab    and on past the label and beyond "},
      {"two\nrows", "two"},
  };
  for (const Case& c : cases) {
    SetUp();
    show_search(run.tk, c.text);
    EXPECT_EQ(field_text(7, 9, static_cast<int>(c.shown.size())), c.shown) << c.text;
    expect_cells(run.tk.screen, {{srow(7), scol(49), "Recalc(s): ", 0x1E}, {srow(7), scol(60), "0", 0x1F}});
    EXPECT_EQ(field_text(8, 0, 78), std::string(78, ' ')) << c.text << ": nothing on the next row";
  }
}

// The log name ends before the Log type label, a blank between: 34 cells
// from window column 15; a longer name keeps its end behind "...".
TEST_F(StatusScreen, TheLogNameEndsBeforeTheLogTypeLabel) {
  struct Case {
    std::string name, shown;
  };
  const std::string long_path = "/VAR/LOG/FIDONET/BINKD/AND/SOME/MORE/DIRECTORIES/BINKD.LOG";
  std::string letters;
  for (int i = 0; i < 70; ++i) letters += static_cast<char>('A' + i % 26);
  const Case cases[] = {
      {letters, "..." + letters.substr(70 - 31)},
      {"BINKD.LOG", "BINKD.LOG"},
      {std::string(34, 'N'), std::string(34, 'N')},
      {std::string(34, 'N') + "X", "..." + std::string(30, 'N') + "X"},
      {long_path, "..." + long_path.substr(long_path.size() - 31)},
      {std::string(300, 'L') + "/TAIL.LOG", "..." + std::string(22, 'L') + "/TAIL.LOG"},
      // Control characters are shown escaped: a name cannot move the cursor
      // or send the terminal an escape.
      {"TWO\nROWS.LOG", "TWO\\x0aROWS.LOG"},
      {"\x1b[2J.LOG", "\\x1b[2J.LOG"},
  };
  for (const Case& c : cases) {
    run.log_display_name = c.name;
    draw();
    EXPECT_EQ(field_text(0, 15, static_cast<int>(c.shown.size())), c.shown) << c.name;
    EXPECT_TRUE(attrs_are(run.tk.screen, srow(0), scol(15), static_cast<int>(c.shown.size()), 0x1F)) << c.name;
    const int end = 15 + static_cast<int>(c.shown.size());
    EXPECT_EQ(field_text(0, end, 50 - end), std::string(static_cast<std::size_t>(50 - end), ' ')) << c.name;
    expect_cells(run.tk.screen, {{srow(0), scol(50), "Log type: ", 0x1E}, {srow(0), scol(60), "FrontDoor", 0x1F}});
    EXPECT_EQ(text_at(run.tk.screen, srow(0), 79, 1), "\xB3") << c.name;
    EXPECT_EQ(field_text(1, 0, 14), " Current Date:") << c.name << ": nothing wrapped";
    EXPECT_EQ(field_text(1, 15, 8), "15/06/93") << c.name;
  }
}

// The run's events as the status display shows them, without a terminal.
TEST_F(StatusScreen, TheRunsEventsFillTheirFields) {
  struct Case {
    std::int64_t size, gain;
    bool trailing_blanks;
    std::string trimmed, gain_text;
  };
  const Case cases[] = {
      {4096, 119360, true, "4096 bytes", "119360 bytes"},
      {0, 0, false, "0 bytes", "Served no purpose"},
      {5000000000, -7, false, "5000000000 bytes", "-7 bytes"},  // beyond 32 bits; a log that grew
  };
  for (const Case& c : cases) {
    SetUp();
    StatusDisplay display(run.tk, true);
    display.begin(run, run.masking, run.starting_size);
    display.searching();
    display.recalculated(3, "09/06/93");
    display.found("Found at 09 Jun", "09/06/93");
    display.writing(1000);
    display.trimmed(c.size, c.trailing_blanks, c.gain);
    display.closed();
    expect_cells(run.tk.screen, {
                                    {srow(4), scol(15), "09/06/93", 0x9F},  // flashed, and left blinking
                                    {srow(7), scol(60), "3", 0x1F},
                                    {srow(7), scol(9), "Found at 09 Jun", 0x1F},
                                    {srow(2), scol(60), c.trimmed + std::string(18 - c.trimmed.size(), ' '), 0x1F},
                                    {srow(3), scol(60), c.gain_text + std::string(18 - c.gain_text.size(), ' '), 0x1F},
                                    {srow(9), scol(9), "All files closed.           ", 0x1F},
                                });
    EXPECT_EQ(run.tk.screen.cursor_row, 23);
    EXPECT_FALSE(run.tk.screen.cursor_visible);
  }
}

TEST_F(StatusFields, RewritingTheSameSearchTextChangesNothing) {
  show_search(run.tk, "Line 1   ");
  run.tk.screen.dirty = false;
  show_search(run.tk, "Line 1   ");
  EXPECT_FALSE(run.tk.screen.dirty);
  show_search(run.tk, "Line 2   ");
  EXPECT_TRUE(run.tk.screen.dirty);
}

}  // namespace

}  // namespace logweed
