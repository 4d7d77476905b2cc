/*
 * Paints the usage screen into the toolkit's screen cells and then delivers it by one of two
 * routes. With a terminal the cells are refreshed onto the display; without one, answer_help and
 * answer_wrong_command_line read the same cells back row by row as plain text, so both forms share
 * one layout. Painting therefore has to come before either route.
 */
#include "main/usage.h"

#include <array>
#include <cstdio>
#include <string>

#include "core/error_detail.h"
#include "main/answer.h"
#include "platform/terminal.h"
#include "screen/status_screen.h"
#include "screen/toolkit.h"

namespace logweed {

namespace {

// Rows and columns count from 0. The text is only a view, so it must point at storage that
// outlives the table, as string literals do.
struct UsageLine {
  int row;
  int col;
  unsigned char attr;
  std::string_view text;
};

constexpr std::string_view kCreditLine2 = "Free software for FidoNet sysops; see logweed(1) for the details.";

// Column 21 puts the later log types right under "DB", since "'logtype' is either: " is 21
// characters long.
constexpr std::array<UsageLine, 15> kUsageLines = {{
    {1, 0, 0x0F, kCreditLine2},
    {2, 0, 0x03, "Trims all the major logs down to size."},
    {6, 0, 0x07, "Usage: LOGWEED [options] days logfilename logtype"},
    {8, 0, 0x07, "Options: /a or /A     Log Archiving"},
    {10, 0, 0x07, "'days' is the number of days to save"},
    {11, 0, 0x07, "'logfilename' is the log filename"},
    {12, 0, 0x07, "'logtype' is either: DB - D'Bridge log format"},
    {13, 21, 0x07, "FD - FrontDoor log format"},
    {14, 21, 0x07, "RA - RemoteAccess log format"},
    {15, 21, 0x07, "TS - TosScan log format"},
    {16, 21, 0x07, "FM - FileMgr log format"},
    {17, 21, 0x07, "TI - Tick log format"},
    {18, 21, 0x07, "EZ - EzyCom log format"},
    {19, 21, 0x07, "BK - BinkleyTerm log format"},
    {21, 0, 0x07, "Or, LOGWEED [options] DB - get information from D'Bridge internal files"},
}};

// Rows 0 to 21: one more than the row of the last usage line, so a line added further down needs a
// higher count to appear in the text form.
constexpr int kUsageRows = 22;

// Shown below the usage for --help: the options the screen omits, and
// where they are documented.
constexpr UsageLine kHelpLine = {23, 0, 0x07, "Also: -a like /a, --dry-run, --help, --version; see logweed(1)."};
// Rows 0 to 23, which takes in kHelpLine at row 23.
constexpr int kHelpRows = 24;

void paint_usage(Toolkit& tk) {
  screen_clear(tk.screen, 0x07);
  screen_text_at(tk.screen, 0, 0, 0x0E, banner_text().substr(0, 79));
  for (const UsageLine& line : kUsageLines) screen_text_at(tk.screen, line.row, line.col, line.attr, line.text);
  place_cursor(tk.screen, 22, 0);
}

// Blank rows give their line end too, so the text keeps the vertical spacing of the screen.
std::string usage_text(Toolkit& tk, int rows) {
  std::string text;
  for (int row = 0; row < rows; ++row) {
    text += screen_row_text(tk.screen, row);
    text += '\n';
  }
  return text;
}

}  // namespace

void show_usage(Toolkit& tk) {
  paint_usage(tk);
  if (tk.terminal()) screen_refresh(tk, true);
}

bool answer_help(Toolkit& tk) {
  paint_usage(tk);
  screen_text_at(tk.screen, kHelpLine.row, kHelpLine.col, kHelpLine.attr, kHelpLine.text);
  place_cursor(tk.screen, kHelpLine.row + 1, 0);
  if (tk.terminal()) {
    screen_refresh(tk, true);
    return true;
  }
  // Pushes out what stdio still holds, so that earlier output comes before the answer.
  std::fflush(stdout);
  return write_answer(usage_text(tk, kHelpRows));
}

void answer_wrong_command_line(Toolkit& tk, std::string_view wrong) {
  paint_usage(tk);
  if (tk.terminal()) {
    screen_refresh(tk, true);
    // Write the line below the screen after shutting it down.
    toolkit_shutdown(tk);
  } else {
    std::fflush(stdout);
    platform::write_to_stderr(usage_text(tk, kUsageRows));
  }
  platform::write_to_stderr(std::string("logweed: ").append(shown_name(wrong)).append("\n"));
}

}  // namespace logweed
