// The renderer: owns what the terminal shows of the virtual screen, and
// brings it up to date with the frames of frame.h, changed cells only, at a
// bounded frame rate, and always before a pause and at the end. Without a
// terminal (cron, a pipe, tests) it draws nothing and pauses take no time.
#pragma once

#include <cstdint>

#include "screen/frame.h"
#include "screen/screen.h"

namespace logweed {

class Renderer {
 public:
  // Draws nothing.
  Renderer() = default;
  // Draws on the terminal on standard output, of this size; the terminal
  // is set up for drawing at the first frame.
  Renderer(int term_rows, int term_cols, bool line_drawing);

  [[nodiscard]] bool on_terminal() const { return on_terminal_; }

  // Sends the screen's changes when a frame is due, or at once with force.
  void refresh(Screen& screen, bool force = false);
  // Sends the screen's changes, then sleeps.
  void pause(Screen& screen, int milliseconds);
  // Draws the last frame and leaves the terminal usable: colours reset, the
  // cursor shown below the display, the terminal's modes restored. The next
  // frame sets it up again. Does nothing when no frame was drawn since the
  // start or the last shutdown.
  void shutdown(Screen& screen);

 private:
  bool on_terminal_ = false;
  bool started_ = false;  // terminal set up for drawing
  TerminalView view_;
  std::int64_t last_frame_ms_ = -1;
};

}  // namespace logweed
