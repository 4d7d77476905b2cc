// The terminal on standard output, if any.
#pragma once

#include <string_view>

#include "platform/result.h"

namespace logweed::platform {

struct TerminalSize {
  int rows = 25;
  int cols = 80;
};

// True when standard output is a terminal (not cron, a pipe or a file).
bool output_is_terminal();

// False when TERM indicates no cursor movement or colours: unset, empty or
// "dumb".
bool term_can_show_display(const char* term);
bool terminal_can_show_display();

// True when the user's locale (LC_ALL, LC_CTYPE, LANG) uses UTF-8. The
// program's own locale stays "C".
bool codeset_is_utf8(std::string_view codeset);
bool locale_is_utf8();

// The terminal size; 25 by 80 when unknown.
TerminalSize terminal_size();

// Writes all bytes to standard output, retrying short writes and EINTR;
// fails with the failed write's error (EPIPE, ENOSPC, EFBIG...).
[[nodiscard]] Status write_to_stdout(std::string_view bytes);
// The same to standard error, where failures are told: a failure to write
// there has nowhere left to go, so none is returned.
void write_to_stderr(std::string_view bytes);

// Turns off echo on the terminal so keys typed while the display is up do
// not garble it, saving the modes for restoring. Does nothing when the
// modes cannot be read or the process is in the background.
void quiet_terminal_input();
// Restores the saved modes for good.
void restore_terminal_input();
// Restores them temporarily (Ctrl-Z), and re-enters the quiet modes (fg).
// These three are async-signal-safe.
void suspend_terminal_input();
void requiet_terminal_input();

}  // namespace logweed::platform
