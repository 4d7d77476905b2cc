// The four date scanners, and what a trim run derives from a scanned date.
// The input is a piece of log: each scanner reads it line by line, with
// the date carried from line to line as in a search.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "calendar/calendar.h"
#include "fuzz_check.h"
#include "logformat/date_scan.h"
#include "logformat/log_family.h"

namespace logweed {

namespace {

using fuzz::check;

// The fields each scanner writes; the others are never its business.
bool same_scanned_fields(const LogFamily& f, const ScannedDate& a, const ScannedDate& b) {
  const bool named = a.day == b.day && a.month_name == b.month_name && a.month == b.month;
  if (&f == &kDbridgeFamily)
    return a.month == b.month && a.day == b.day && a.year == b.year && a.year_read == b.year_read;
  if (&f == &kFrontdoorFamily) return named && a.weekday == b.weekday && a.year == b.year && a.year_read == b.year_read;
  if (&f == &kBinkleyFamily) return named;
  return named && a.year == b.year && a.year_read == b.year_read;
}

ScannedDate another_state() {
  ScannedDate d;
  d.day = 77;
  d.month = 7;
  d.year = 1234;
  d.year_read = true;
  d.month_name.assign("Xyz");
  d.weekday.assign("Qqq");
  return d;
}

// What the search, the archive test and the screen take from a date.
void use_date(const LogFamily& f, const ScannedDate& d) {
  const CalDate today{22, 12, 2026};
  (void)f.line_key(d);
  (void)day_serial(f.line_date(d, today));
  (void)day_serial(f.last_date_for_test(d, today));
  check(f.working_on(d).size() < 512, "Search field text is bounded");
  check(f.found_at(d).size() < 512, "Search field text is bounded");
  (void)f.not_written_stop(today, d);
  (void)f.older_stop(today, d, today);
}

void scan_lines(const LogFamily& f, std::string_view input) {
  ScannedDate state;
  std::size_t at = 0;
  while (at <= input.size()) {
    std::size_t lf = input.find('\n', at);
    if (lf == std::string_view::npos) lf = input.size();
    // Each line in a buffer of exactly its size: a read past its end shows.
    const std::size_t n = lf - at;
    const std::unique_ptr<char[]> copy(new char[n]);
    if (n > 0) std::memcpy(copy.get(), input.data() + at, n);
    const std::string_view line(copy.get(), n);

    const ScannedDate before = state;
    const int fields = f.scan(line, state);
    check(fields >= -1 && fields <= f.full_fields, "the field count is -1 to the family's full count");
    if (fields <= 0) check(state == before, "an undated line changes no field");
    check(state.month_name.len <= ShortWord::kRoom && state.weekday.len <= ShortWord::kRoom, "words are kept short");
    if (&f != &kDbridgeFamily) check(state.month >= 0 && state.month <= 12, "a month name gives 0 to 12");
    if (fields == f.full_fields) {
      ScannedDate again = state;
      check(f.scan(line, again) == fields && again == state, "a fully dated line scans the same twice");
      ScannedDate other = another_state();
      check(f.scan(line, other) == fields && same_scanned_fields(f, other, state),
            "a fully dated line owes nothing to the lines before it");
    }
    if (fields >= 1) use_date(f, state);
    at = lf + 1;
  }
}

}  // namespace

}  // namespace logweed

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace logweed;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const LogFamily* f : {&kDbridgeFamily, &kFrontdoorFamily, &kBinkleyFamily, &kEzycomFamily})
    scan_lines(*f, input);
  return 0;
}
