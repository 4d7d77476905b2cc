// Toolkit initialisation, and the operations that go through the renderer.
#include "screen/toolkit.h"

#include "platform/host_facts.h"
#include "platform/terminal.h"

namespace logweed {

namespace {

// The PC text screen the displays are laid out for.
constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
// DOS refused the 40-column video modes; a terminal this narrow is refused too.
constexpr int kRefusedCols = 40;

// A new screen and renderer, the screen's held pictures shown by the renderer.
void reset(Toolkit& tk, Screen screen, Renderer renderer) {
  tk.screen = std::move(screen);
  tk.renderer = std::move(renderer);
  tk.screen.hold_picture = [&renderer = tk.renderer](Screen& shown, int milliseconds) {
    renderer.pause(shown, milliseconds);
  };
  tk.desqview_present = false;
  tk.time_separator = ':';
}

}  // namespace

Toolkit::Toolkit() { reset(*this, Screen(0, 0), Renderer()); }

bool TcxlInit(Toolkit& tk) {
  // A terminal that cannot show the display counts as no terminal.
  const bool terminal = platform::output_is_terminal() && platform::terminal_can_show_display();
  platform::TerminalSize size;
  if (terminal) {
    size = platform::terminal_size();
    if (size.cols <= kRefusedCols) return false;
  }
  // Always the PC's 80 by 25, centred by the renderer: laid out at a larger
  // terminal's size, the centred title and the fixed Statistics window
  // would drift apart.
  reset(tk, Screen(kScreenRows, kScreenCols),
        terminal ? Renderer(size.rows, size.cols, !platform::locale_is_utf8()) : Renderer());
  // No DESQview, and the time separator for the program's log entries.
  tk.desqview_present = platform::kDesqviewPresent;
  tk.time_separator = platform::kTimeSeparator;
  return true;
}

void toolkit_init_virtual(Toolkit& tk, int rows, int cols) { reset(tk, Screen(rows, cols), Renderer()); }

void screen_refresh(Toolkit& tk, bool force) { tk.renderer.refresh(tk.screen, force); }

void pause_ms(Toolkit& tk, int milliseconds) { tk.renderer.pause(tk.screen, milliseconds); }

void toolkit_shutdown(Toolkit& tk) { tk.renderer.shutdown(tk.screen); }

}  // namespace logweed
