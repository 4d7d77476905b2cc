/*
 * Works out the style for the run's own entries by taking the settings first, then letting the
 * last year-bearing line of the kept log fill in what they leave open.
 */
#include "trim/entry_style.h"

#include <optional>

#include "logformat/log_family.h"
#include "logformat/year_form.h"
#include "platform/host_facts.h"
#include "platform/io_buffer.h"
#include "trim/log_source.h"

namespace logweed {

EntryStyle entry_style(const Settings& settings, const LogFamily& family, const LogSource& log, std::uint64_t kept_from,
                       const ScannedDate& at_cut) {
  EntryStyle style;
  style.time_separator = platform::kTimeSeparator;
  style.dbridge_hundredths = settings.dbridge_hundredths.value_or(false);
  // The BinkleyTerm forms write no year.
  if (family.years_by_order) return style;
  const ReadAt read = [&log](std::uint64_t at, char* buf, std::size_t n) { return log.file().read_at(at, buf, n); };
  // Most often the log's last line, or the last day's header.
  const std::optional<YearLine> last = last_line_with_a_year(family.scan, read, kept_from, log.file().position(),
                                                             std::size_t{64} << 10, platform::kIoBufferSize);
  // Without such a line the date scanned up to the cut stands in; if that has no year either,
  // written_year keeps its default.
  const ScannedDate& date = last ? last->date : at_cut;
  if (date.year_read) style.written_year = date.year;
  // A setting that is present wins even when false; the cut's date is not asked about hundredths,
  // so no line found means none.
  if (!settings.dbridge_hundredths) style.dbridge_hundredths = last && last->hundredths;
  return style;
}

}  // namespace logweed
