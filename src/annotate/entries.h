// The program's own entries, written in the line format of the log it trims,
// so that the log's owner, a reader and the next trim see ordinary entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/counters.h"
#include "core/log_type.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/out_file.h"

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

// One entry: its text and header flag, or a bare empty line written
// straight to the file.
struct EntryText {
  std::string text;
  int header = 0;
  bool bare_line = false;
};

// What the start entries tell of the run: what it was asked, and masking
// as it turned out.
struct StartFacts {
  LogType log_type = LogType::DB;
  int days_to_keep = 0;
  bool archiving = false;
  MaskingMode masking = MaskingMode::Off;
  bool desqview_present = false;
  std::uint64_t archiver_memory = 0;  // the MEMORY the archiver wants
};

// The entries that open the run; free_memory is the figure of the moment.
std::vector<EntryText> start_entries(const StartFacts& facts, std::uint64_t free_memory);
// The entries that close it: what it saved and masked.
std::vector<EntryText> end_entries(const RunCounters& counts);

// Writes entries in the line format of the log type, stamped with the
// clock now, each line ended with line_end (the log's own).
void write_entries(platform::OutFile& file, const std::vector<EntryText>& entries, LogType type,
                   const EntryStyle& style, std::string_view line_end);
