/*
 * Turns the events of a trimming run into updates of the status screen's fields. begin draws the
 * window the later events write into, so it must come first. found starts the save date flashing;
 * calls to writing then advance the flash, and once it is over they put up the writing message.
 * trimmed waits out a flash that is still running before it shows the final size and gain.
 */
#include "screen/status_display.h"

#include "platform/clock.h"
#include "screen/toolkit.h"

namespace logweed {

namespace {

constexpr unsigned char kBlinkingValue = 0x9F;
constexpr unsigned char kValue = 0x1F;
// Live counter updates at about the display's frame rate.
constexpr std::int64_t kCounterStepMs = 33;

}  // namespace

StatusDisplay::StatusDisplay(Toolkit& tk, bool live_counter) : tk_(tk), live_counter_(live_counter && tk.terminal()) {}

void StatusDisplay::begin(const Settings& settings, MaskingMode masking, std::int64_t log_size) {
  cursor_hide(tk_.screen);
  draw_status_screen(tk_, settings, masking, log_size);
}

void StatusDisplay::searching() {
  // show_status writes in the window's current attribute, so the blinking one is set around this
  // message and 0x1F put back for the messages after it.
  set_window_attr(tk_.screen, kBlinkingValue);
  show_status(tk_, "Searching for save date ...");
  set_window_attr(tk_.screen, kValue);
}

void StatusDisplay::search_date(std::string_view text) { show_search(tk_, text); }

void StatusDisplay::recalculated(int count, std::string_view save_date) {
  show_status(tk_, "Couldn't find save date, recalculating ...");
  show_recalc_count(tk_, count);
  put_field(tk_, Field::RecalcDate, save_date);
}

void StatusDisplay::found(std::string_view where, std::string_view save_date) {
  show_search(tk_, where);
  // The copy does not wait for the flash: it runs while the date flashes,
  // and "Writing log file ..." appears once the flash is over.
  flash_begin(tk_, flash_, Field::RecalcDate, save_date);
  writing_shown_ = false;
  // Without a terminal flash_begin has already finished the flash, so the message is due here.
  if (!flash_.running) show_writing(0);
}

void StatusDisplay::show_writing(std::uint64_t bytes) {
  show_status(tk_, "Writing log file ...");
  // The trailing blanks cover the placeholder: "0 bytes" with four blanks is 11 cells, as long as
  // "Working ...".
  if (live_counter_) put_field(tk_, Field::TrimmedSize, bytes, " bytes    ");
  writing_shown_ = true;
  counter_shown_ms_ = platform::monotonic_ms();
}

void StatusDisplay::writing(std::uint64_t bytes) {
  if (!writing_shown_) {
    if (!flash_advance(tk_, flash_)) show_writing(bytes);
    return;
  }
  if (!live_counter_) return;
  const std::int64_t now = platform::monotonic_ms();
  if (now - counter_shown_ms_ < kCounterStepMs) return;
  counter_shown_ms_ = now;
  put_field(tk_, Field::TrimmedSize, bytes, " bytes    ");
}

void StatusDisplay::trimmed(std::int64_t size, bool trailing_blanks, std::int64_t gain) {
  if (!writing_shown_) {
    flash_finish(tk_, flash_);
    show_writing(static_cast<std::uint64_t>(size));
  }
  clear_field(tk_, Field::TrimmedSize);
  put_field(tk_, Field::TrimmedSize, size, trailing_blanks ? " bytes    " : " bytes");
  // "5 bytes" written over "Working ..." would leave "5 bytes ...", so the field is blanked first.
  clear_field(tk_, Field::Gain);
  if (gain != 0) {
    put_field(tk_, Field::Gain, gain, " bytes");
  } else {
    put_field(tk_, Field::Gain, "Served no purpose");
  }
}

void StatusDisplay::closed() {
  show_status(tk_, "All files closed.");
  place_cursor(tk_.screen, 23, 0);
}

}  // namespace logweed
