#include "main/fatal.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "main/run_state.h"
#include "platform/fs.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "screen/status_screen.h"
#include "screen/toolkit.h"

namespace {

constexpr std::array<std::string_view, 12> kErrorTable = {
    "Error: The log file specified doesn't exist.",
    "Error: Could not open log file.",
    "Error: Could not open temporary file.",
    "Error: Could not open archiving file.",
    "Error: Could not find configuration file LOGWEED.CFG!",
    "Error: Archiving selected, but the archiving program doesn't exist!",
    "Error: No archiver defined in LOGWEED.CFG!",
    "Error: Could not find DBRIDGE.PRM file!",
    "Error: The log type specified is wrong!",
    "Error: Can only speedcut DB log setups!",
    "Error: Could not open DBRIDGE.PRM file!",
    "Error: Could not write a work file; the log is unchanged.",
};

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

}  // namespace

std::string_view error_message(int n) {
  if (n < 0 || n >= static_cast<int>(kErrorTable.size())) return "Error: Unknown error.";
  return kErrorTable[static_cast<std::size_t>(n)];
}

int error_exit_code(int n) { return n <= 6 ? n + 1 : (n <= 10 ? 10 : n + 1); }

void show_usage(RunState& run, bool exit_flag) {
  Toolkit& tk = run.screen;
  screen_clear(tk, 0x07);
  screen_text_at(tk, 0, 0, 0x0E, banner_text().substr(0, 79));
  for (const UsageLine& line : kUsageLines) screen_text_at(tk, line.row, line.col, line.attr, line.text);
  place_cursor(tk, 22, 0);
  if (tk.terminal) {
    screen_refresh(tk, true);
  } else if (!run.usage_shown) {
    std::string text;
    for (int row = 0; row < kUsageRows; ++row) {
      text += screen_row_text(tk, row);
      text += '\n';
    }
    std::fflush(stdout);
    platform::write_all(STDOUT_FILENO, text);
  }
  run.usage_shown = true;
  if (exit_flag) end_program(run, 0);
}

void fatal_stop(RunState& run, int n) {
  show_usage(run, false);
  Toolkit& tk = run.screen;
  const std::string_view message = error_message(n);
  screen_text_at(tk, 22, 0, 0x8E, message);
  place_cursor(tk, 23, 0);
  if (tk.terminal) {
    screen_refresh(tk, true);
  } else {
    std::string line(message);
    line += '\n';
    platform::write_all(STDERR_FILENO, line);
  }
  end_program(run, error_exit_code(n));
}

void print_stop_text(RunState& run, std::string_view text) {
  std::fflush(stdout);
  if (run.screen.terminal) screen_refresh(run.screen, true);
  platform::write_all(STDOUT_FILENO, text);
}

void exit_cleanup(RunState& run) {
  run.log_file.close();
  // Ended with the log untouched, the archive file goes back to how it was
  // before the run, buffered lines and all (after the replacement it was
  // closed already).
  run.archive_file.abandon();
  platform::put_back_archive_file();
  run.new_log_tmp.abandon();
  run.entries_tmp.abandon();
  for (std::string* name : {&run.new_log_tmp_name, &run.entries_tmp_name}) {
    if (!name->empty()) platform::remove_file(*name);
    name->clear();
  }
  for (int slot = 0; slot < platform::kTrackedFiles; ++slot) platform::track_work_file(slot, "");
  toolkit_shutdown(run.screen);
}

void end_program(RunState& run, int exit_code) {
  exit_cleanup(run);
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(exit_code);
}
