// Sending the frames to the terminal, and the terminal's set-up around them.
#include "screen/renderer.h"

#include "platform/clock.h"
#include "platform/job_control.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace logweed {

namespace {

// About 30 frames per second, so a run that updates a field for every log
// line does not spend its time writing to the terminal.
constexpr std::int64_t kFrameIntervalMs = 33;

}  // namespace

Renderer::Renderer(int term_rows, int term_cols, bool line_drawing) : on_terminal_(true) {
  view_.rows = term_rows;
  view_.cols = term_cols;
  view_.line_drawing = line_drawing;
}

void Renderer::refresh(Screen& screen, bool force) {
  if (!on_terminal_) return;
  if (started_ && platform::take_repaint_request()) {
    // Resumed after Ctrl-Z: the shell has used the terminal; redraw everything.
    view_.shown.clear();
    view_.shown_cursor = -1;
    screen.dirty = true;
    force = true;
  }
  if (!screen.dirty) return;
  const std::int64_t now = platform::monotonic_ms();
  if (!force && last_frame_ms_ >= 0 && now - last_frame_ms_ < kFrameIntervalMs) return;
  const platform::TerminalSize size = platform::terminal_size();
  const bool resized = size.rows != view_.rows || size.cols != view_.cols;
  if (resized) {
    // A resize loses the picture: redraw everything.
    view_.rows = size.rows;
    view_.cols = size.cols;
    view_.shown.clear();
  }
  if (!started_) {
    // From the first frame on, a stop signal must restore the terminal and
    // Ctrl-Z must hand it back to the shell.
    platform::set_terminal_restore(stop_sequence(screen, view_));
    platform::quiet_terminal_input();
    platform::begin_job_control(stop_sequence(screen, view_));
    started_ = true;
  } else if (resized) {
    platform::set_terminal_restore(stop_sequence(screen, view_));
    platform::set_suspend_bytes(stop_sequence(screen, view_));
  }
  platform::write_display(render_frame(screen, view_));
  last_frame_ms_ = now;
}

void Renderer::pause(Screen& screen, int milliseconds) {
  // Whatever was drawn before a pause must be visible during it.
  refresh(screen, true);
  if (on_terminal_ && milliseconds > 0) platform::sleep_ms(milliseconds);
}

void Renderer::shutdown(Screen& screen) {
  if (!started_) return;  // never drawn, or already shut down
  refresh(screen, true);
  platform::write_display(leave_sequence(screen, view_));
  platform::end_job_control();
  platform::restore_terminal_input();
  platform::set_terminal_restore({});
  started_ = false;
  view_.shown.clear();
  view_.shown_cursor = -1;
}

}  // namespace logweed
