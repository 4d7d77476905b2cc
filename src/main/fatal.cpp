#include "main/fatal.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

namespace {

void paint_usage(Toolkit& tk) {
  screen_clear(tk, 0x07);
  screen_text_at(tk, 0, 0, 0x0E, banner_text().substr(0, 79));
  for (const UsageLine& line : kUsageLines) screen_text_at(tk, line.row, line.col, line.attr, line.text);
  place_cursor(tk, 22, 0);
}

std::string usage_text(Toolkit& tk) {
  std::string text;
  for (int row = 0; row < kUsageRows; ++row) {
    text += screen_row_text(tk, row);
    text += '\n';
  }
  return text;
}

}  // namespace

void show_usage(RunState& run, bool exit_flag) {
  if (exit_flag) answer_with_usage(run, 0);
  Toolkit& tk = run.screen;
  paint_usage(tk);
  if (tk.terminal) screen_refresh(tk, true);
}

void answer_with_usage(RunState& run, int exit_code) {
  Toolkit& tk = run.screen;
  paint_usage(tk);
  if (tk.terminal) {
    screen_refresh(tk, true);
  } else {
    std::fflush(stdout);
    platform::write_all(exit_code == 0 ? STDOUT_FILENO : STDERR_FILENO, usage_text(tk));
  }
  end_program(run, exit_code);
}

std::string file_in_directory(std::string_view name) {
  if (!name.empty() && name.front() == '/') return std::string(name);
  std::string text(name);
  text.append(" in ").append(platform::current_directory());
  return text;
}

std::string file_detail(std::string_view name, int err) {
  std::string text = file_in_directory(name);
  if (err != 0) text.append(": ").append(std::strerror(err));
  return text;
}

std::string work_file_failure(const RunState& run) {
  const int err = errno;
  // Once renamed, the new log is the log.
  if (run.new_log_tmp.failed())
    return file_detail(run.new_log_tmp_name.empty() ? run.log_file_name : run.new_log_tmp_name, run.new_log_tmp.error());
  if (run.entries_tmp.failed()) return file_detail(run.entries_tmp_name, run.entries_tmp.error());
  if (run.archive_file.failed()) return file_detail(run.archive_name, run.archive_file.error());
  return "the work files " + file_detail("", err).substr(1);
}

std::string missing_file_detail(const std::string& name) {
  if (name.empty()) return "the log file name is empty";
  return file_in_directory(name) + ": " + platform::not_regular_file_reason(name);
}

void fatal_stop(RunState& run, int n, std::string_view detail) {
  Toolkit& tk = run.screen;
  const std::string_view message = error_message(n);
  std::string lines;
  if (tk.terminal) {
    show_usage(run, false);
    screen_text_at(tk, 22, 0, 0x8E, message);
    place_cursor(tk, 23, 0);
    screen_refresh(tk, true);
  } else {
    lines.append(message).append("\n");
  }
  if (!detail.empty()) lines.append("logweed: ").append(detail).append("\n");
  // On a terminal the detail goes out below the screen, once it is given up.
  if (tk.terminal) exit_cleanup(run);
  std::fflush(stdout);
  platform::write_all(STDERR_FILENO, lines);
  end_program(run, error_exit_code(n));
}

void print_stop_text(RunState& run, std::string_view text) {
  std::fflush(stdout);
  if (run.screen.terminal) {
    screen_refresh(run.screen, true);
  } else {
    // The blank line that parts the text from the screen above it has no
    // screen to part it from: the stop lines stand alone.
    while (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  }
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
