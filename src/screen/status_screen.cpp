// The status display: layout, colours and field operations.
#include "screen/status_screen.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <string>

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
constexpr int kExploding = 128;
constexpr int kSingleLine = 0;
constexpr int kDoubleLine = 1;

// The Statistics window has a fixed position regardless of screen size.
constexpr int kStatsTop = 11, kStatsLeft = 0, kStatsBottom = 22, kStatsRight = 79;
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

const FieldLayout& layout(Field field) { return kFields[static_cast<std::size_t>(field)]; }

// D'Bridge writes dates month first, the other logs day first. Years count
// from 1900, so 2003 shows as 103.
void write_date(Toolkit& tk, LogType type, const CalDate& date) {
  const int year = date.year - 1900;
  if (type == LogType::DB) window_printf(tk, "%02d/%02d/%d", date.month, date.day, year);
  else window_printf(tk, "%02d/%02d/%d", date.day, date.month, year);
}

void draw_title_window(Toolkit& tk, const Settings& settings) {
  const std::string_view banner = banner_text();
  const int length = static_cast<int>(banner.size());
  window_open_centred(tk, 0, 0, 6, length + 3, kDoubleLine | (settings.exploding ? kExploding : 0), kFrame,
                      kTitleInterior);
  window_centre_at(tk, 0, kHeading, banner);
  window_centre_at(tk, 3, kTaglineAttr, kTagline);
  window_shadow(tk, kShadow);
  window_release(tk);  // the title stays drawn on the screen
}

void draw_statistics_frame(Toolkit& tk, const Settings& settings, MaskingMode masking) {
  window_open(tk, kStatsTop, kStatsLeft, kStatsBottom, kStatsRight,
              kSingleLine | (settings.exploding ? kExploding : 0), kFrame, kFrame);
  window_divider(tk, kDividerRow, 0, 79, kSingleLine, kFrame);
  window_title(tk, "Statistics", kHeading);
  window_goto(tk, kDividerRow, 1);
  set_window_attr(tk, kHeading);
  window_centre_line(tk, "Activity");
  set_window_attr(tk, kValue);
  for (const FieldLayout& f : kFields) window_text_at(tk, f.label_row, f.label_col, kFrame, f.label);

  switch (masking) {
    case MaskingMode::Off: window_border_text(tk, " Masking: Off ", 64, kBoxText); break;
    case MaskingMode::On: window_border_text(tk, " Masking: On ", 64, kBoxText); break;
    case MaskingMode::Disabled: window_border_text(tk, " Masking: Disabled ", 59, kBoxText); break;
  }
  const std::string desqview =
      std::string(" DESQview: ") + (tk.desqview_present ? "Installed" : "Not Installed") + " ";
  window_border_text(tk, desqview, 3, kBoxText);
}

// The log name must end one blank before the Log type label on its row. A
// longer name is truncated at the front, keeping the file name, after "...".
void write_log_name(Toolkit& tk, std::string_view name) {
  const FieldLayout& field = layout(Field::LogFilename);
  const int last_col = layout(Field::LogType).label_col - 2;
  const auto cells = static_cast<std::size_t>(last_col - field.value_col + 1);
  constexpr std::string_view kCut = "...";
  std::string shown(name);
  if (shown.size() > cells) shown = std::string(kCut) + std::string(name.substr(name.size() - (cells - kCut.size())));
  window_goto(tk, field.value_row, field.value_col);
  window_write_until(tk, shown, last_col);
}

void draw_values(Toolkit& tk, const Settings& settings, std::int64_t starting_size) {
  write_log_name(tk, settings.log_display_name);
  window_goto(tk, 1, 15);
  write_date(tk, settings.log_type, settings.today);
  window_goto(tk, 2, 15);
  write_date(tk, settings.log_type, settings.save_date);
  window_goto(tk, 3, 15);
  window_printf(tk, "%d", settings.days_to_keep);
  window_goto(tk, 4, 15);
  write_date(tk, settings.log_type, settings.save_date);
  window_goto(tk, 0, 60);
  window_write(tk, log_type_info(settings.log_type).name);
  window_printf_at(tk, 1, 60, kValue, "%lld bytes", static_cast<long long>(starting_size));
  window_text_at(tk, 2, 60, kBlinkingValue, "Working ...");
  window_text_at(tk, 3, 60, kBlinkingValue, "Working ...");
  window_goto(tk, 4, 60);
  if (settings.archiving) window_write_width(tk, settings.archiver_value, kArchiverCells);
  else window_write(tk, "Off");
  show_recalc_count(tk, 0);
}

}  // namespace

std::string_view banner_text() {
  static const std::string banner = std::string(kProgramName) + " v" + kVersion + " " + std::string(kCredit);
  return banner;
}

void draw_status_screen(Toolkit& tk, const Settings& settings, MaskingMode masking, std::int64_t starting_size) {
  screen_fill(tk, 0, 0, tk.screen_rows - 1, tk.screen_cols - 1, kShadeChar, kBackground);
  draw_title_window(tk, settings);
  draw_statistics_frame(tk, settings, masking);
  draw_values(tk, settings, starting_size);
  screen_refresh(tk, true);  // painted once per run: show it all at once
}

void show_status(Toolkit& tk, std::string_view text) {
  window_goto(tk, 9, 9);
  window_clear_eol(tk);
  window_write(tk, text);
  screen_refresh(tk);
}

void show_search(Toolkit& tk, std::string_view text) {
  window_goto(tk, 7, 9);
  // Text, trailing blanks included, must stop before the Recalc(s) label on
  // the same row, or a three- or four-digit year would blank it out.
  window_write_until(tk, text, layout(Field::Recalcs).label_col - 1);
  screen_refresh(tk);
}

void show_recalc_count(Toolkit& tk, int n) {
  window_printf_at(tk, 7, 60, kValue, "%d", n);
  screen_refresh(tk);
}

void put_field(Toolkit& tk, Field field, const char* format, ...) {
  char text[160];  // window_printf_at's limit: 159 characters
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return;
  const FieldLayout& f = layout(field);
  window_text_at(tk, f.value_row, f.value_col, kValue, text);
  screen_refresh(tk);
}

void clear_field(Toolkit& tk, Field field) {
  const FieldLayout& f = layout(field);
  window_goto(tk, f.value_row, f.value_col);
  window_clear_eol(tk);
  screen_refresh(tk);
}

// Each flash step lasts 100 ms: step 0 leaves the field unchanged, then
// text and blanks alternate, twelve times each; finally the text stays,
// blinking.
constexpr int kFlashSteps = 2 * kFlashCycles;

void show_flash_step(Toolkit& tk, const FieldLayout& f, std::string_view text, int step) {
  if (step >= kFlashSteps) {
    window_text_at(tk, f.value_row, f.value_col, kBlinkingValue, text);
  } else if (step % 2 == 1) {
    window_text_at(tk, f.value_row, f.value_col, kValue, text);
  } else if (step > 0) {
    window_repeat_at(tk, f.value_row, f.value_col, kValue, ' ', static_cast<int>(text.size()));
  }
}

void flash_begin(Toolkit& tk, FieldFlash& flash, Field field, std::string_view text) {
  flash.field = field;
  flash.text = std::string(text);
  flash.start_ms = platform::monotonic_ms();
  flash.shown_step = 0;
  flash.running = true;
  screen_refresh(tk, true);  // step 0: the field unchanged
  if (!(tk.terminal && tk.exploding_pauses)) flash_finish(tk, flash);
}

bool flash_advance(Toolkit& tk, FieldFlash& flash) {
  if (!flash.running) return false;
  const std::int64_t elapsed = platform::monotonic_ms() - flash.start_ms;
  const int step = static_cast<int>(std::min<std::int64_t>(elapsed / kFlashStepMs, kFlashSteps));
  if (step == flash.shown_step) return true;
  show_flash_step(tk, layout(flash.field), flash.text, step);
  flash.shown_step = step;
  flash.running = step < kFlashSteps;
  screen_refresh(tk, true);  // every step must reach the screen
  return flash.running;
}

void flash_finish(Toolkit& tk, FieldFlash& flash) {
  if (!flash.running) return;
  if (!(tk.terminal && tk.exploding_pauses)) {
    show_flash_step(tk, layout(flash.field), flash.text, kFlashSteps);
    flash.running = false;
    screen_refresh(tk, true);
    return;
  }
  while (flash_advance(tk, flash)) {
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
