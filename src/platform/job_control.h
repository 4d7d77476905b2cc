// Ctrl-Z and fg while the display is up: the terminal is given back before
// the program stops, and the display is drawn whole again once it goes on.
#pragma once

#include <string_view>

namespace platform {

// From now on SIGTSTP writes the leave bytes (colours reset, cursor shown
// and below the display), restores the terminal's modes and stops the
// program; SIGCONT sets the quiet modes again and asks for a repaint.
void begin_job_control(std::string_view leave_bytes);
// The bytes written before the program stops; kept in fixed storage.
void set_suspend_bytes(std::string_view leave_bytes);
// Back to the default actions.
void end_job_control();

// True once after the program was continued: the terminal no longer shows
// what was drawn.
bool take_repaint_request();

// Writes a frame to standard output with SIGTSTP held, so that the leave
// bytes never land inside an escape sequence.
void write_display(std::string_view bytes);

}  // namespace platform
