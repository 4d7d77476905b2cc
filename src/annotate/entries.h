// The program's own entries, written in the line format of the log it trims,
// so that the log's owner, a reader and the next trim see ordinary entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/out_file.h"

struct Settings;
struct RunCounters;

// How an entry line is stamped and formatted.
struct EntryStyle {
  char time_separator = ':';
  bool dbridge_hundredths = false;
};

// One entry line in the format of a type code ("FD", "DB", "TI", "BK" or
// "EZ"; any other code gives nothing), line ends as "\n". A header of 1
// asks for the header-line form of "FD" and "EZ".
std::string format_entry(std::string_view text, int header, std::string_view code,
                         const platform::ClockStamp& when, const EntryStyle& style);

// Stamps the entry with the clock now and writes it, each line ended with
// line_end.
void write_entry(platform::OutFile& file, std::string_view text, int header, std::string_view code,
                 const EntryStyle& style, std::string_view line_end);

// A count as a share of the log's starting size in per cent, in extended
// precision and truncated toward zero.
std::int32_t percentage_of(std::int64_t count, std::int64_t size);

// One entry of a phase: its text and header flag, or a bare empty line
// written straight to the file.
struct EntryText {
  std::string text;
  int header = 0;
  bool bare_line = false;
};

// The entries of the start phase (phase non-zero) or the end phase, in
// order; free_memory is the figure of the moment.
std::vector<EntryText> phase_entries(const Settings& settings, const RunCounters& counts, bool desqview_present,
                                     int phase, std::uint64_t free_memory);

// Writes the start-phase (phase non-zero) or end-phase entries into the
// entries file, their lines ended with line_end (the log's own).
void annotate_run(const Settings& settings, const RunCounters& counts, bool desqview_present,
                  const EntryStyle& style, platform::OutFile& entries, std::string_view line_end, int phase);
