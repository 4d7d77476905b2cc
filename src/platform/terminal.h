// The terminal the program writes to, if any.
#pragma once

#include <string_view>

namespace platform {

struct TerminalSize {
  int rows = 25;
  int cols = 80;
};

// True when standard output is a terminal (not cron, a pipe or a file).
bool output_is_terminal();

// False when TERM says the terminal cannot take cursor movement and
// colours: unset, empty or "dumb".
bool term_can_show_display(const char* term);
bool terminal_can_show_display();

// True when the user's locale (LC_ALL, LC_CTYPE, LANG) writes characters in
// UTF-8. The program's own locale stays "C".
bool codeset_is_utf8(std::string_view codeset);
bool locale_is_utf8();

// The terminal's size; 25 by 80 when it cannot be told.
TerminalSize terminal_size();

// Writes all of the bytes to a descriptor, retrying short writes. Returns
// 0, or the errno of the write that failed (EPIPE, ENOSPC, EFBIG...).
int write_all(int fd, std::string_view bytes);
// The same to standard output, and to standard error.
int write_to_stdout(std::string_view bytes);
int write_to_stderr(std::string_view bytes);

// Keys typed while the display is up must not echo into it: turns the echo
// of the terminal on standard output off, keeping its modes to restore them.
// Does nothing when the modes cannot be read, or in a background job.
void quiet_terminal_input();
// Puts back the modes that quiet_terminal_input found, for good.
void restore_terminal_input();
// The same for a while (Ctrl-Z), and the quiet modes again afterwards (fg).
// These three are safe inside a signal handler.
void suspend_terminal_input();
void requiet_terminal_input();

}  // namespace platform
