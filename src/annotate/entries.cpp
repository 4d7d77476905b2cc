/*
 * Builds the entries that the program adds to a log about its own run, and writes them in the
 * layout of that log's family. start_entries and end_entries turn the run's facts and counters
 * into a list of texts without any stamp or layout. write_entries then looks up the log type's tag
 * and passes each text through write_entry to format_entry, which puts the time stamp around it.
 * Everything is composed with plain LFs, and the line end the log uses comes in only at
 * OutFile::write_text.
 */
#include "annotate/entries.h"

#include <array>

#include "core/version.h"
#include "logformat/year_form.h"
#include "text/compose.h"

namespace logweed {

namespace {

constexpr std::array<const char*, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

using text::cat;
using text::zero_padded;

// Sunday is 0, and 7 wraps round to it as well; a negative weekday would index outside the table.
const char* weekday_name(int weekday) { return kWeekdays[static_cast<std::size_t>(weekday % 7)]; }
// Months count from 1: month 1 gives (1 + 11) % 12 = 0, "Jan", and month 12 gives 11, "Dec".
const char* month_name(int month) { return kMonths[static_cast<std::size_t>((month + 11) % 12)]; }

}  // namespace

// The code picks the layout, and an unknown one gives an empty string. Only FD and EZ look at
// header: 1 gives the dashed date line, led by an LF that leaves a blank line before it when the
// log ends in a complete line.
std::string format_entry(std::string_view text, int header, std::string_view code, const platform::ClockStamp& t,
                         const EntryStyle& style) {
  const char sep = style.time_separator;
  const auto two = [](int n) { return zero_padded(n, 2); };
  // The text ends at a NUL byte, as the C string the entries were first
  // printed from did.
  text = text.substr(0, text.find('\0'));
  // A year form set in the style goes through year_form_of together with the layout's usual form;
  // without one the usual form stands.
  const auto year = [&t, &style](YearForm usual) {
    return year_in_form(t.year, style.written_year ? year_form_of(*style.written_year, usual) : usual);
  };
  const std::string short_year = year(YearForm::SinceNineteenHundred);
  if (code == "FD") {
    if (header == 1)
      return cat("\n----------  ", weekday_name(t.weekday), ' ', two(t.day), ' ', month_name(t.month), ' ', short_year,
                 ", ", text, '\n');
    return cat("& ", two(t.hour), sep, two(t.minute), sep, two(t.second), "  ", text, '\n');
  }
  if (code == "DB") {
    if (style.dbridge_hundredths)
      return cat(two(t.month), '/', two(t.day), '/', short_year, ' ', two(t.hour), sep, two(t.minute), sep,
                 two(t.second), '.', two(t.hundredths), "  ", text, '\n');
    return cat(two(t.month), '/', two(t.day), '/', short_year, ' ', two(t.hour), sep, two(t.minute), "  ", text, '\n');
  }
  if (code == "TI")
    return cat("  ", two(t.day), ' ', month_name(t.month), ' ', two(t.hour), sep, two(t.minute), sep, two(t.second),
               " LOGWEED ", text, '\n');
  if (code == "BK")
    return cat("# ", two(t.day), ' ', month_name(t.month), ' ', two(t.hour), sep, two(t.minute), sep, two(t.second),
               " LWEED ", text, '\n');
  if (code == "EZ") {
    if (header == 1)
      return cat("\n----------  ", two(t.day), '-', month_name(t.month), '-', year(YearForm::Full), ", ", text, '\n');
    return cat("> ", two(t.hour), sep, two(t.minute), sep, two(t.second), "  ", text, '\n');
  }
  return {};
}

void write_entry(platform::OutFile& file, std::string_view text, int header, std::string_view code,
                 const EntryStyle& style, std::string_view line_end, const platform::ClockStamp& when) {
  file.write_text(format_entry(text, header, code, when, style), line_end);
}

// The share is cut toward zero, not rounded: 2 of 3 gives 66. A size of 0 gives 0 instead of a
// division by zero.
std::int32_t percentage_of(std::int64_t count, std::int64_t size) {
  if (size == 0) return 0;
  const long double quotient = static_cast<long double>(count) / static_cast<long double>(size);
  const long double share = quotient * 100.0L;
  // Converting a value beyond the 32-bit range would be undefined, so the share is held at the
  // limits before the cast.
  if (share >= 2147483647.0L) return 2147483647;
  if (share <= -2147483648.0L) return -2147483647 - 1;
  return static_cast<std::int32_t>(share);
}

std::vector<EntryText> start_entries(const StartFacts& facts, std::uint64_t free_memory) {
  std::vector<EntryText> out;
  if (facts.log_type == LogType::DB) {
    out.push_back({cat(kProgramName, " v", kVersion, "; Trimming D'Bridge log"), 0, false});
  } else if (facts.log_type == LogType::TI || facts.log_type == LogType::BK) {
    // With bare_line set, write_entries puts out a line end alone and ignores the text and header.
    out.push_back({"", 0, true});
    out.push_back({cat("Version ", kVersion, "; processing log file ..."), 0, false});
  } else {
    const std::string_view name = log_type_info(facts.log_type).name;
    // Header 1 opens the run with the dashed date line in layouts that have one; the entries after
    // it carry 0.
    out.push_back({cat(kProgramName, " v", kVersion, "; ", name, " log trimming mode"), 1, false});
  }
  std::string modes =
      facts.days_to_keep == 1 ? std::string("Modes: Trim 1 day") : cat("Modes: Trim ", facts.days_to_keep, " days");
  if (facts.archiving) modes += ", archiving";
  if (facts.desqview_present) modes += ", DESQview detected";
  if (facts.masking == MaskingMode::On) modes += ", masking";
  if (facts.masking == MaskingMode::Disabled) modes += ", masking disabled";
  out.push_back({modes, 0, false});
  if (facts.archiving) {
    out.push_back(
        {cat("Memory: ", facts.archiver_memory, " bytes desired, ", free_memory, " bytes available"), 0, false});
  } else {
    out.push_back({cat("Memory: ", free_memory, " bytes available"), 0, false});
  }
  return out;
}

std::vector<EntryText> end_entries(const RunCounters& counts) {
  std::vector<EntryText> out;
  if (counts.bytes_saved == 0) {
    out.push_back({"Log trimming did nothing.", 0, false});
  } else {
    out.push_back({cat("Log trimming saved ", counts.bytes_saved, " bytes, ",
                       percentage_of(counts.bytes_saved, counts.starting_size), '%'),
                   0, false});
  }
  // Independent of the saving, so both entries can appear. Both shares are of the starting size:
  // 250 bytes of 1000 read as 25%.
  if (counts.bytes_masked != 0) {
    out.push_back(
        {cat("Masked ", counts.bytes_masked, " bytes, ", percentage_of(counts.bytes_masked, counts.starting_size), '%'),
         0, false});
  }
  return out;
}

// All entries carry the same time, the one passed in, however long the writing takes.
void write_entries(platform::OutFile& file, const std::vector<EntryText>& entries, LogType type,
                   const EntryStyle& style, std::string_view line_end, const platform::ClockStamp& when) {
  const std::string_view code = log_type_info(type).entry_tag;
  for (const EntryText& entry : entries) {
    if (entry.bare_line) {
      file.write_text("\n", line_end);
    } else {
      write_entry(file, entry.text, entry.header, code, style, line_end, when);
    }
  }
}

}  // namespace logweed
