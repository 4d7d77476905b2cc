// The text-window toolkit the program draws with: the virtual screen
// (screen.h, with the window operations of window.h) and the renderer that
// shows it on the terminal (renderer.h), with the host facts known after
// TcxlInit.
//
// The screen is the PC's 80 by 25, centred on a larger terminal; a smaller
// one shows its top-left part. When standard output is not a terminal, or
// TERM is unset, empty or "dumb", nothing is drawn and pauses return
// immediately.
#pragma once

#include "screen/frame.h"
#include "screen/renderer.h"
#include "screen/screen.h"
#include "screen/window.h"

namespace logweed {

struct Toolkit {
  // No screen until TcxlInit or toolkit_init_virtual. Allocates nothing,
  // so the toolkit can be made before running out of memory is caught.
  Toolkit();
  // The screen's growing windows pause through this toolkit's renderer.
  Toolkit(const Toolkit&) = delete;
  Toolkit& operator=(const Toolkit&) = delete;

  Screen screen{0, 0};
  Renderer renderer;
  // Set by TcxlInit.
  bool desqview_present = false;
  char time_separator = ':';

  // Drawing on a terminal; off for cron, pipes and tests.
  [[nodiscard]] bool terminal() const { return renderer.on_terminal(); }
};

// Initialises the toolkit: the 80 by 25 screen, the host facts and the
// terminal. A terminal of 40 columns or fewer is refused: returns false with
// nothing set up, and the program exits with this message on standard error
// and this exit code.
bool TcxlInit(Toolkit& tk);
inline constexpr const char* kRefusedTerminalMessage = "Unsupported 40-column video mode -- exiting!\n";
inline constexpr int kRefusedTerminalExit = 255;

// A virtual screen of the given size that never touches the real terminal
// (for tests).
void toolkit_init_virtual(Toolkit& tk, int rows = 25, int cols = 80);

// Sends the screen's changes when a frame is due, or at once with force.
void screen_refresh(Toolkit& tk, bool force = false);
// Flushes the screen, then sleeps; returns at once without a terminal.
void pause_ms(Toolkit& tk, int milliseconds);
// Restores the terminal: draws the last frame, resets colours, shows the
// cursor below the display. Idempotent.
void toolkit_shutdown(Toolkit& tk);

}  // namespace logweed
