#include "main/fatal.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fs.h"
#include "platform/terminal.h"
#include "screen/status_screen.h"
#include "screen/toolkit.h"

namespace logweed {

namespace {

struct UsageLine {
  int row;
  int col;
  unsigned char attr;
  std::string_view text;
};

constexpr std::string_view kCreditLine2 = "Free software for FidoNet sysops; see logweed(1) for the details.";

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

constexpr int kUsageRows = 22;

// Shown below the usage for --help: the options the screen omits, and
// where they are documented.
constexpr UsageLine kHelpLine = {23, 0, 0x07, "Also: -a like /a, --dry-run, --help, --version; see logweed(1)."};
constexpr int kHelpRows = 24;

}  // namespace

namespace {

void paint_usage(Toolkit& tk) {
  screen_clear(tk, 0x07);
  screen_text_at(tk, 0, 0, 0x0E, banner_text().substr(0, 79));
  for (const UsageLine& line : kUsageLines) screen_text_at(tk, line.row, line.col, line.attr, line.text);
  place_cursor(tk, 22, 0);
}

std::string usage_text(Toolkit& tk, int rows) {
  std::string text;
  for (int row = 0; row < rows; ++row) {
    text += screen_row_text(tk, row);
    text += '\n';
  }
  return text;
}

}  // namespace

void show_usage(Toolkit& tk, bool exit_flag) {
  if (exit_flag) answer_with_usage(tk, 0);
  paint_usage(tk);
  if (tk.terminal) screen_refresh(tk, true);
}

void answer_with_usage(Toolkit& tk, int exit_code, std::string_view wrong) {
  const bool help = exit_code == 0;
  paint_usage(tk);
  if (help) {
    screen_text_at(tk, kHelpLine.row, kHelpLine.col, kHelpLine.attr, kHelpLine.text);
    place_cursor(tk, kHelpLine.row + 1, 0);
  }
  if (tk.terminal) {
    screen_refresh(tk, true);
  } else {
    std::fflush(stdout);
    if (help) {
      write_answer(tk, usage_text(tk, kHelpRows));
    } else {
      platform::write_to_stderr(usage_text(tk, kUsageRows));
    }
  }
  if (!wrong.empty()) {
    // On a terminal, write the line below the screen after shutting it down.
    if (tk.terminal) toolkit_shutdown(tk);
    platform::write_to_stderr(std::string("logweed: ").append(wrong).append("\n"));
  }
  end_program(tk, exit_code);
}

void fatal_stop(Toolkit& tk, int n, std::string_view detail) {
  const std::string_view message = error_message(n);
  if (tk.terminal) {
    show_usage(tk, false);
    screen_text_at(tk, 22, 0, 0x8E, message);
    place_cursor(tk, 23, 0);
    screen_refresh(tk, true);
    // On a terminal, write the detail below the screen after shutting it down.
    toolkit_shutdown(tk);
  }
  std::fflush(stdout);
  // Written piece by piece without allocating: this path also reports
  // running out of memory.
  if (!tk.terminal) {
    platform::write_to_stderr(message);
    platform::write_to_stderr("\n");
  }
  if (!detail.empty()) {
    platform::write_to_stderr("logweed: ");
    platform::write_to_stderr(detail);
    platform::write_to_stderr("\n");
  }
  end_program(tk, error_exit_code(n));
}

void trim_stop(Toolkit& tk, std::string_view text) {
  show_usage(tk, false);
  std::fflush(stdout);
  if (tk.terminal) {
    // Write the lines below the screen after shutting it down, so the
    // shell prompt follows them instead of overwriting them.
    toolkit_shutdown(tk);
  } else {
    // Without a screen, drop the leading blank line that separates the text
    // from it.
    while (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  }
  write_answer(tk, text);
  end_program(tk, 0);
}

void write_answer(Toolkit& tk, std::string_view text) {
  const platform::Status written = platform::write_to_stdout(text);
  if (written) return;
  platform::write_to_stderr(std::string("logweed: standard output: ").append(written.error().reason()).append("\n"));
  end_program(tk, error_exit_code(kErrWorkFileWrite));
}

void end_program(Toolkit& tk, int exit_code) {
  toolkit_shutdown(tk);
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(exit_code);
}

}  // namespace logweed
