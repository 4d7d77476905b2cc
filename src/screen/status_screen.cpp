// The status display: layout, colours and field operations.
#include "screen/status_screen.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/error_detail.h"
#include "core/settings.h"
#include "core/version.h"
#include "platform/clock.h"
#include "screen/toolkit.h"

namespace logweed {

namespace {

constexpr std::string_view kCredit = "Copyright (c) the LOGWEED authors";
constexpr std::string_view kTagline = "The one-and-only universal log trimmer";

// Colours of the display.
constexpr unsigned char kBackground = 0x0F;
constexpr unsigned char kShadow = 0x08;
constexpr unsigned char kTitleInterior = 0x1A;
constexpr unsigned char kHeading = 0x1B;  // banner, "Statistics", "Activity"
constexpr unsigned char kTaglineAttr = 0x1C;
constexpr unsigned char kBoxText = 0x1D;  // masking and DESQview boxes
constexpr unsigned char kFrame = 0x1E;    // borders, Statistics interior, divider, labels
constexpr unsigned char kValue = 0x1F;
constexpr unsigned char kBlinkingValue = 0x9F;

constexpr unsigned char kShadeChar = 0xB0;
constexpr int kGrowing = 128;
constexpr int kSingleLine = 0;
constexpr int kDoubleLine = 1;

// The Statistics window has a fixed position regardless of screen size.
constexpr int kStatsTop = 11, kStatsLeft = 0, kStatsBottom = 22, kStatsRight = 79;
// Rows and columns here count from the window's interior, which is 10 rows by 78 columns: rows 0
// to 4 hold the statistics, 5 the divider, 7 and 9 the activity fields.
constexpr int kDividerRow = 5;

constexpr int kArchiverCells = 18;
constexpr int kFlashCycles = 12;
constexpr int kFlashStepMs = 100;

struct FieldLayout {
  std::string_view label;
  int label_row, label_col;
  int value_row, value_col;
};

// Indexed by enum Field; labels are painted in this order too.
constexpr std::array<FieldLayout, 13> kFields = {{
    {"Log Filename:", 0, 1, 0, 15},
    {"Current Date:", 1, 1, 1, 15},
    {"Save Date:", 2, 4, 2, 15},
    {"Days to save:", 3, 1, 3, 15},
    {"Recalc Date:", 4, 2, 4, 15},
    {"Log type:", 0, 50, 0, 60},
    {"Log size:", 1, 50, 1, 60},
    {"Trimmed size:", 2, 46, 2, 60},
    {"Gain:", 3, 54, 3, 60},
    {"Archiving:", 4, 49, 4, 60},
    {"Search:", 7, 1, 7, 9},
    {"Recalc(s):", 7, 49, 7, 60},
    {"Status:", 9, 1, 9, 9},
}};

// The enum value is used as the index unchecked, so a new Field needs its entry at the same place
// in kFields.
const FieldLayout& layout(Field field) { return kFields[static_cast<std::size_t>(field)]; }

// D'Bridge writes dates month first, the other logs day first. Years count
// from 1900, so 2003 shows as 103.
void write_date(Screen& screen, LogType type, const CalDate& date) {
  using text::zero_padded;
  const int year = date.year - 1900;
  const bool month_first = type == LogType::DB;
  window_printf(screen, zero_padded(month_first ? date.month : date.day, 2), '/',
                zero_padded(month_first ? date.day : date.month, 2), '/', year);
}

void draw_title_window(Screen& screen, const Settings& settings) {
  const std::string_view banner = banner_text();
  const int length = static_cast<int>(banner.size());
  // The interior is length + 2 columns wide, which leaves the banner one blank on either side.
  // window_centre_at writes nothing that is wider than the interior, so the tagline must stay
  // within that width too.
  window_open_centred(screen, 0, 0, 6, length + 3, kDoubleLine | (settings.exploding ? kGrowing : 0), kFrame,
                      kTitleInterior);
  window_centre_at(screen, 0, kHeading, banner);
  window_centre_at(screen, 3, kTaglineAttr, kTagline);
  window_shadow(screen, kShadow);
  window_release(screen);  // the title stays drawn on the screen
}

void draw_statistics_frame(Screen& screen, const Settings& settings, MaskingMode masking, bool desqview_present) {
  window_open(screen, kStatsTop, kStatsLeft, kStatsBottom, kStatsRight,
              kSingleLine | (settings.exploding ? kGrowing : 0), kFrame, kFrame);
  window_divider(screen, kDividerRow, 0, 79, kSingleLine, kFrame);
  window_title(screen, "Statistics", kHeading);
  window_goto(screen, kDividerRow, 1);
  set_window_attr(screen, kHeading);
  window_centre_line(screen, "Activity");
  set_window_attr(screen, kValue);
  for (const FieldLayout& f : kFields) window_text_at(screen, f.label_row, f.label_col, kFrame, f.label);

  // window_border_text writes nothing when a text would pass the right border at offset 79. The 19
  // characters of the Disabled text would end at 82 if started at 64, so it starts at 59 and ends
  // at 77, like the Off text.
  switch (masking) {
    case MaskingMode::Off: window_border_text(screen, " Masking: Off ", 64, kBoxText); break;
    case MaskingMode::On: window_border_text(screen, " Masking: On ", 64, kBoxText); break;
    case MaskingMode::Disabled: window_border_text(screen, " Masking: Disabled ", 59, kBoxText); break;
  }
  const std::string desqview = text::cat(" DESQview: ", desqview_present ? "Installed" : "Not Installed", ' ');
  window_border_text(screen, desqview, 3, kBoxText);
}

// The log name must end one blank before the Log type label on its row. A
// longer name is truncated at the front, keeping the file name, after "...".
void write_log_name(Screen& screen, std::string_view name) {
  const FieldLayout& field = layout(Field::LogFilename);
  const int last_col = layout(Field::LogType).label_col - 2;
  // The label at column 50 makes the last column 48, and from column 15 that is 34 cells. A
  // 40-character name is shown as "..." and its last 31 characters.
  const auto cells = static_cast<std::size_t>(last_col - field.value_col) + 1;
  constexpr std::string_view kCut = "...";
  std::string shown(name);
  if (shown.size() > cells) shown = std::string(kCut) + std::string(name.substr(name.size() - (cells - kCut.size())));
  window_goto(screen, field.value_row, field.value_col);
  window_write_until(screen, shown, last_col);
}

void draw_values(Toolkit& tk, const Settings& settings, std::int64_t starting_size) {
  Screen& screen = tk.screen;
  write_log_name(screen, shown_name(settings.log_display_name));
  window_goto(screen, 1, 15);
  write_date(screen, settings.log_type, settings.today);
  window_goto(screen, 2, 15);
  write_date(screen, settings.log_type, settings.save_date);
  window_goto(screen, 3, 15);
  window_printf(screen, settings.days_to_keep);
  window_goto(screen, 4, 15);
  write_date(screen, settings.log_type, settings.save_date);
  window_goto(screen, 0, 60);
  window_write(screen, log_type_info(settings.log_type).name);
  window_printf_at(screen, 1, 60, kValue, starting_size, " bytes");
  window_text_at(screen, 2, 60, kBlinkingValue, "Working ...");
  window_text_at(screen, 3, 60, kBlinkingValue, "Working ...");
  window_goto(screen, 4, 60);
  if (settings.archiving)
    window_write_width(screen, shown_name(settings.archiver_value), kArchiverCells);
  else
    window_write(screen, "Off");
  show_recalc_count(tk, 0);
}

}  // namespace

// The string is built on the first call and kept for the rest of the run, so the returned view
// does not dangle.
std::string_view banner_text() {
  static const std::string banner = std::string(kProgramName) + " v" + kVersion + " " + std::string(kCredit);
  return banner;
}

void draw_status_screen(Toolkit& tk, const Settings& settings, MaskingMode masking, std::int64_t starting_size) {
  Screen& screen = tk.screen;
  // The shade has to be there before the title window: the window's shadow recolours the
  // characters it finds and draws none of its own.
  screen_fill(screen, 0, 0, screen.screen_rows - 1, screen.screen_cols - 1, kShadeChar, kBackground);
  draw_title_window(screen, settings);
  draw_statistics_frame(screen, settings, masking, tk.desqview_present);
  draw_values(tk, settings, starting_size);
  screen_refresh(tk, true);  // painted once per run: show it all at once
}

void show_status(Toolkit& tk, std::string_view text) {
  // The row is blanked first, since window_write leaves whatever stands after its text. Status is
  // on the last interior row with columns 9 to 77 free, so a text over 69 characters would wrap
  // and scroll the window.
  window_goto(tk.screen, 9, 9);
  window_clear_eol(tk.screen);
  window_write(tk.screen, text);
  screen_refresh(tk);
}

// The row is not cleared first, because blanking to its end would take the Recalc(s) label and
// count with it. To erase a longer earlier text, the new one must bring its own trailing blanks.
void show_search(Toolkit& tk, std::string_view text) {
  window_goto(tk.screen, 7, 9);
  // Text, trailing blanks included, must stop before the Recalc(s) label on
  // the same row, or a three- or four-digit year would blank it out.
  window_write_until(tk.screen, text, layout(Field::Recalcs).label_col - 1);
  screen_refresh(tk);
}

void show_recalc_count(Toolkit& tk, int n) {
  window_printf_at(tk.screen, 7, 60, kValue, n);
  screen_refresh(tk);
}

void put_field_text(Toolkit& tk, Field field, std::string_view text) {
  const FieldLayout& f = layout(field);
  window_printf_at(tk.screen, f.value_row, f.value_col, kValue, text);
  screen_refresh(tk);
}

// Blanks to the right edge of the window, not just the field: on a field of the left column it
// would also wipe the label and value to the right, as Save Date shares its row with Trimmed size.
void clear_field(Toolkit& tk, Field field) {
  const FieldLayout& f = layout(field);
  window_goto(tk.screen, f.value_row, f.value_col);
  window_clear_eol(tk.screen);
  screen_refresh(tk);
}

// Each flash step lasts 100 ms: step 0 leaves the field unchanged, then
// text and blanks alternate, twelve times each; finally the text stays,
// blinking.
constexpr int kFlashSteps = 2 * kFlashCycles;

// The picture depends on the step number alone, so steps may be skipped: going from 3 straight to
// 8 simply blanks the text. The blanks cover as many cells as the text, and what stands after it
// is left alone.
void show_flash_step(Screen& screen, const FieldLayout& f, std::string_view text, int step) {
  if (step >= kFlashSteps) {
    window_text_at(screen, f.value_row, f.value_col, kBlinkingValue, text);
  } else if (step % 2 == 1) {
    window_text_at(screen, f.value_row, f.value_col, kValue, text);
  } else if (step > 0) {
    window_repeat_at(screen, f.value_row, f.value_col, kValue, ' ', static_cast<int>(text.size()));
  }
}

void flash_begin(Toolkit& tk, FieldFlash& flash, Field field, std::string_view text) {
  flash.field = field;
  // A copy, because the flash outlives this call and the caller's text may not.
  flash.text = std::string(text);
  flash.start_ms = platform::monotonic_ms();
  flash.shown_step = 0;
  // Must be set before flash_finish below, which returns at once for a flash that is not running.
  flash.running = true;
  screen_refresh(tk, true);  // step 0: the field unchanged
  if (!tk.terminal()) flash_finish(tk, flash);
}

bool flash_advance(Toolkit& tk, FieldFlash& flash) {
  if (!flash.running) return false;
  const std::int64_t elapsed = platform::monotonic_ms() - flash.start_ms;
  // The step comes from the time since the start, not from counting calls: 250 ms gives step 2,
  // and from 2.4 seconds on it stays at 24.
  const int step = static_cast<int>(std::min<std::int64_t>(elapsed / kFlashStepMs, kFlashSteps));
  if (step == flash.shown_step) return true;
  show_flash_step(tk.screen, layout(flash.field), flash.text, step);
  flash.shown_step = step;
  // Drawing step 24 ends the flash, so the call that draws it already returns false.
  flash.running = step < kFlashSteps;
  screen_refresh(tk, true);  // every step must reach the screen
  return flash.running;
}

void flash_finish(Toolkit& tk, FieldFlash& flash) {
  if (!flash.running) return;
  // pause_ms returns at once without a terminal, so the loop below would spin for 2.4 seconds; the
  // last step is drawn directly instead.
  if (!tk.terminal()) {
    show_flash_step(tk.screen, layout(flash.field), flash.text, kFlashSteps);
    flash.running = false;
    screen_refresh(tk, true);
    return;
  }
  while (flash_advance(tk, flash)) {
    // The next step is timed from start_ms, so time spent drawing does not add up: with step 3
    // shown and 330 ms gone, the wait is 70 ms.
    const std::int64_t next = flash.start_ms + static_cast<std::int64_t>(flash.shown_step + 1) * kFlashStepMs;
    const std::int64_t wait = next - platform::monotonic_ms();
    if (wait > 0) pause_ms(tk, static_cast<int>(wait));
  }
}

void flash_field(Toolkit& tk, Field field, std::string_view text) {
  FieldFlash flash;
  flash_begin(tk, flash, field, text);
  flash_finish(tk, flash);
}

}  // namespace logweed
