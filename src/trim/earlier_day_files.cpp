#include "trim/earlier_day_files.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "archive/stream_compressor.h"
#include "calendar/calendar.h"
#include "trim/day_archive.h"

namespace logweed {

namespace {

// The names in here of the type's day files dated before today, oldest
// first.
std::vector<std::string> earlier_day_names(const Settings& settings, const platform::Directory& here) {
  const std::string& today_name = settings.archive_name;
  const std::string type_code = today_name.substr(today_name.find('.') + 1);
  const std::int32_t today = day_serial(settings.today);
  std::vector<std::pair<std::int32_t, std::string>> dated;
  // A directory that cannot be listed leaves them for a later run.
  platform::Result<std::vector<std::string>> listed = here.names();
  if (!listed) return {};
  for (std::string& name : *listed) {
    const std::optional<CalDate> date = archive_file_date(name, type_code);
    if (date && day_serial(*date) < today) dated.emplace_back(day_serial(*date), std::move(name));
  }
  std::sort(dated.begin(), dated.end());
  std::vector<std::string> names;
  names.reserve(dated.size());
  for (auto& [day, name] : dated) names.push_back(std::move(name));
  return names;
}

}  // namespace

std::vector<std::string> settle_earlier_day_files(const Settings& settings, const LogSource& log,
                                                  const platform::Directory& here) {
  if (!stream_compressor_of(settings.archiver_path)) return {};
  std::vector<std::string> holding_lines;
  for (std::string& name : earlier_day_names(settings, here)) {
    // Opened and locked as the day's own file is, its record acted on; one
    // in use by a run of its day is waited for.
    DayArchive earlier;
    earlier.open(name, log, here);
    if (earlier.bytes() == 0) {
      earlier.remove_empty();
      continue;
    }
    earlier.sync_and_close();
    earlier.keep();
    holding_lines.push_back(std::move(name));
  }
  return holding_lines;
}

}  // namespace logweed
