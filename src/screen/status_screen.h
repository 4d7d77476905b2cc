// The status display: shaded background, title window and the Statistics
// window with its labelled fields, plus the operations that update a field
// during a run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/settings.h"
#include "text/compose.h"

namespace logweed {

struct Toolkit;

enum class Field {
  LogFilename,
  CurrentDate,
  SaveDate,
  DaysToSave,
  RecalcDate,
  LogType,
  LogSize,
  TrimmedSize,
  Gain,
  Archiving,
  Search,
  Recalcs,
  Status,
};

// Paints the whole display for the request and the masking mode in effect,
// leaving the Statistics window current with window_attr 0x1F.
void draw_status_screen(Toolkit& tk, const Settings& settings, MaskingMode masking, std::int64_t starting_size);

void show_status(Toolkit& tk, std::string_view text);
void show_search(Toolkit& tk, std::string_view text);
void show_recalc_count(Toolkit& tk, int n);
// Writes text at the field's value position in 0x1F, as window_printf_at
// does: at most 159 characters, cut at the window's right edge; the window
// cursor does not move and nothing after the text is blanked.
void put_field_text(Toolkit& tk, Field field, std::string_view text);
// put_field_text of the pieces composed as text::cat composes them.
template <typename... Pieces>
void put_field(Toolkit& tk, Field field, const Pieces&... pieces) {
  put_field_text(tk, field, text::cat(pieces...));
}
void clear_field(Toolkit& tk, Field field);
// Flashes text in a field for about 2.4 seconds on a terminal, ending with
// the text shown blinking.
void flash_field(Toolkit& tk, Field field, std::string_view text);

// The same flash, driven incrementally so the run can work meanwhile:
// flash_begin starts it, flash_advance (cheap; call it often) draws the
// step the clock has reached and returns whether the flash is still running,
// and flash_finish blocks until it ends. Without a terminal the flash
// completes immediately.
struct FieldFlash {
  Field field = Field::RecalcDate;
  std::string text;
  std::int64_t start_ms = 0;
  int shown_step = 0;
  bool running = false;
};
void flash_begin(Toolkit& tk, FieldFlash& flash, Field field, std::string_view text);
bool flash_advance(Toolkit& tk, FieldFlash& flash);
void flash_finish(Toolkit& tk, FieldFlash& flash);

// The banner line "LOGWEED v1.3 <credit>".
std::string_view banner_text();

}  // namespace logweed
