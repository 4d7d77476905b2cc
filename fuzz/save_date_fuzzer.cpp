// The save-date search's fast feed against the reference rule. The input's
// first byte selects the log family and the days to keep, and for the
// BinkleyTerm family whether the rest spells a log of many years
// (binkley_years_log: silences, lines out of order, of a clock ahead or of
// a mailer in a time zone ahead, lines of a day alone) and whether the search in log order starts from a first
// day chosen here instead of its guess; the next two bytes how many days
// before 22 Dec 2026 today is; the next two seed how the log is split into
// blocks of complete lines, the block size of the reading from the end and
// the first day chosen; the rest is the log. Both must agree on the cut,
// every date shown, and the save date found or the ending.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "calendar/calendar.h"
#include "fuzz_check.h"
#include "logformat/log_family.h"
#include "logformat/save_date_harness.h"
#include "support/binkley_logs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace logweed;
  if (size < 5) return 0;
  const LogFamily* const families[] = {&kDbridgeFamily, &kFrontdoorFamily, &kBinkleyFamily, &kEzycomFamily};
  const bool years_log = (data[0] & 0x40) != 0;
  const bool first_day_given = (data[0] & 0x80) != 0;
  const LogFamily& family = years_log ? kBinkleyFamily : *families[data[0] & 3];
  static constexpr int kYearsKeeps[] = {0, 1, 2, 7, 14, 30, 60, 100, 200, 300, 364, 365, 366, 400, 800, 1500};
  const int keep = years_log ? kYearsKeeps[(data[0] >> 2) & 15] : (data[0] >> 2) & 15;
  const CalDate today = shift_date(CalDate{22, 12, 2026}, data[1] | data[2] << 8);
  const std::uint32_t seed = static_cast<std::uint32_t>(data[3] | data[4] << 8);
  const std::string_view rest(reinterpret_cast<const char*>(data) + 5, size - 5);
  const std::string text =
      years_log ? test_support::binkley_years_log(rest, today, (data[3] & 1) != 0, data[3] & 2 ? "\r\n" : "\n")
                : std::string(rest);

  const search_harness::Outcome plain = search_harness::plain_search(family, text, today, keep);
  std::minstd_rand rng(seed + 1);
  const auto reach = [&rng] { return static_cast<std::size_t>(rng() % 300); };
  search_harness::Outcome fast;
  if (family.years_by_order && first_day_given) {
    // Up to a year and a half after today too: the first line then reads
    // as a clock ahead's.
    const std::int64_t first_bound = day_serial(today) + 500 - static_cast<std::int64_t>(seed % 3500);
    fast = search_harness::fast_search_by_order(family, text, today, keep, reach, first_bound, 1 + seed % 700);
  } else {
    fast = search_harness::fast_search(family, text, today, keep, reach);
  }
  const std::string differs = search_harness::disagreement(fast, plain);
  fuzz::check(differs.empty(), differs.c_str());
  return 0;
}
