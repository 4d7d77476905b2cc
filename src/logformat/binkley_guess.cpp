// The guess of a BinkleyTerm-family log's first day from a few of its lines
// (binkley_readings.h).
#include <algorithm>
#include <string>
#include <vector>

#include "logformat/binkley_readings.h"
#include "logformat/binkley_years.h"
#include "text/line_form.h"

namespace logweed {

namespace {

// Bytes read at each place: a few dozen lines.
constexpr std::size_t kWindow = 4096;
constexpr std::size_t kFirstPlaces = 16;
constexpr std::size_t kMostPlaces = 512;
// Two places whose lines lie further apart than this get one between them:
// the rule would not see a turn of the year that two lines far apart hide.
constexpr std::int64_t kCloseEnoughDays = 45;

struct Place {
  std::uint64_t at = 0;    // where the window begins
  std::uint64_t line = 0;  // the line found there
  DayMonth date;
  std::int64_t day = 0;  // as the rule reads the places one below the other
};

// The first line (the last, when last is set) in the window at `at` that
// names its day and month: a line found alone, whose month no line above
// can supply, must name it.
std::optional<Place> line_at(ScanFn scan, const ReadAt& read, std::uint64_t at, bool last) {
  std::string window(kWindow, '\0');
  window.resize(read(at, window.data(), window.size()));
  std::size_t pos = 0;
  if (at > 0) {
    const std::size_t lf = window.find('\n');
    pos = lf == std::string::npos ? window.size() : lf + 1;
  }
  std::optional<Place> found;
  std::string scratch;
  while (pos < window.size()) {
    std::size_t end = window.find('\n', pos);
    // A line the window cuts short is read only when it ends the log.
    if (end == std::string::npos && window.size() == kWindow) break;
    end = end == std::string::npos ? window.size() : end + 1;
    bool has_lf = false;
    ScannedDate date;
    if (scan(text::line_body(std::string_view(window).substr(pos, end - pos), scratch, has_lf), date) >= 2) {
      if (const std::optional<DayMonth> d = day_month_of(date)) {
        found = Place{at, at + pos, *d, 0};
        if (!last) break;
      }
    }
    pos = end;
  }
  return found;
}

// Returns the day the line above the first place would read from.
std::optional<std::int64_t> read_from_the_last_up(std::vector<Place>& places, std::int64_t today) {
  YearsUp years(today);
  for (std::size_t k = places.size(); k-- > 0;) places[k].day = years.next(places[k].date);
  return years.below();
}

}  // namespace

std::int64_t guess_first_bound(ScanFn scan, const ReadAt& read, std::uint64_t size, std::int64_t today) {
  std::vector<Place> places;
  const auto add = [&](std::uint64_t at, bool last) {
    if (std::optional<Place> p = line_at(scan, read, at, last)) places.push_back(*p);
  };
  const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(kFirstPlaces, size / kWindow + 1));
  for (std::size_t k = 0; k < first; ++k) add(size / first * k, false);
  add(size > kWindow ? size - kWindow : 0, true);
  const auto by_line = [&places] {
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.line < b.line; });
    const auto same_line = [](const Place& a, const Place& b) { return a.line == b.line; };
    places.erase(std::unique(places.begin(), places.end(), same_line), places.end());
  };
  by_line();
  std::optional<std::int64_t> top;
  for (;;) {
    top = read_from_the_last_up(places, today);
    std::vector<std::uint64_t> between;
    for (std::size_t k = 0; k + 1 < places.size() && places.size() + between.size() < kMostPlaces; ++k) {
      const Place& a = places[k];
      const Place& b = places[k + 1];
      if (b.day - a.day > kCloseEnoughDays && b.at > a.at + 2 * kWindow) between.push_back(a.at + (b.at - a.at) / 2);
    }
    const std::size_t before = places.size();
    for (const std::uint64_t at : between) add(at, false);
    by_line();
    // Places that find no new line (long lines, undated stretches) end it.
    if (places.size() == before) break;
  }
  // The first line read as the line above the first place; a clock
  // ahead's line there is found so in log order too.
  return top ? *top + kDaysAheadOfTheLineBelow : newest_day(today);
}

}  // namespace logweed
