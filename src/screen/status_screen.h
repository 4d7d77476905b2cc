// The status display: shaded background, title window and the Statistics
// window with its labelled fields, and the small operations that change a
// field while a run works.
#pragma once

#include <string_view>

struct RunState;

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

// Paints the whole display and leaves the Statistics window current with
// window_attr 0x1F.
void draw_status_screen(RunState& run);

void show_status(RunState& run, std::string_view text);
void show_search(RunState& run, std::string_view text);
void show_recalc_count(RunState& run, int n);
void put_field(RunState& run, Field field, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void clear_field(RunState& run, Field field);
// About 2.4 seconds on a terminal; ends with the text standing in the field, blinking.
void flash_field(RunState& run, Field field, std::string_view text);

// The banner line "LOGWEED v1.3 <credit>".
std::string_view banner_text();
