// Job control while the display is up: on Ctrl-Z the terminal is restored
// before the process stops, and after fg the display is fully redrawn.
#pragma once

#include <string_view>

namespace logweed::platform {

// Installs handlers: SIGTSTP writes the leave bytes (colours reset, cursor
// shown below the display), restores the terminal modes and stops the
// process; SIGCONT re-enters the quiet modes and requests a repaint.
void begin_job_control(std::string_view leave_bytes);
// Sets the bytes written before stopping (copied into a fixed buffer).
void set_suspend_bytes(std::string_view leave_bytes);
// Restores the default SIGTSTP and SIGCONT actions.
void end_job_control();

// True once after each continue: the terminal no longer shows the display.
bool take_repaint_request();

// Writes a frame to standard output with SIGTSTP blocked, so the leave
// bytes never land inside an escape sequence.
void write_display(std::string_view bytes);

}  // namespace logweed::platform
