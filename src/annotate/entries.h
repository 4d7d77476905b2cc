// The program's own log entries, written in the line format of the log being
// trimmed, so that readers, log tools and the next trim see ordinary lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/counters.h"
#include "core/log_type.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/out_file.h"

namespace logweed {

// Formatting options for an entry's timestamp.
struct EntryStyle {
  char time_separator = ':';
  bool dbridge_hundredths = false;
  // The year as the log's last dated line before the entries wrote it:
  // the entries write theirs in its form (year_form.h). Without one, the
  // D'Bridge and FrontDoor forms write years since 1900, EzyCom's in full.
  std::optional<int> written_year;
};

// Formats one entry in the line format of a type code ("FD", "DB", "TI",
// "BK" or "EZ"; any other code gives an empty string), with "\n" line ends.
// header == 1 selects the header-line form of "FD" and "EZ".
std::string format_entry(std::string_view text, int header, std::string_view code, const platform::ClockStamp& when,
                         const EntryStyle& style);

// Formats the entry with the time given and writes it, ending each line
// with line_end.
void write_entry(platform::OutFile& file, std::string_view text, int header, std::string_view code,
                 const EntryStyle& style, std::string_view line_end, const platform::ClockStamp& when);

// count as a percentage of size, computed in long double and truncated
// toward zero; 0 when size is 0, saturated to the int32 range.
std::int32_t percentage_of(std::int64_t count, std::int64_t size);

// One entry: its text and header flag, or (bare_line) an empty line
// written without a timestamp.
struct EntryText {
  std::string text;
  int header = 0;
  bool bare_line = false;
};

// What the start entries report: the request, and the masking mode in
// effect.
struct StartFacts {
  LogType log_type = LogType::DB;
  int days_to_keep = 0;
  bool archiving = false;
  MaskingMode masking = MaskingMode::Off;
  bool desqview_present = false;
  std::uint64_t archiver_memory = 0;  // MEMORY from LOGWEED.CFG
};

// The entries that open the run; free_memory is the current figure.
std::vector<EntryText> start_entries(const StartFacts& facts, std::uint64_t free_memory);
// The entries that close it: bytes saved and bytes masked.
std::vector<EntryText> end_entries(const RunCounters& counts);

// Writes entries in the log type's line format with the time given, ending
// each line with line_end (the log's own line end).
void write_entries(platform::OutFile& file, const std::vector<EntryText>& entries, LogType type,
                   const EntryStyle& style, std::string_view line_end, const platform::ClockStamp& when);

}  // namespace logweed
