// The save-date search's fast feed against the reference rule. The input's
// first byte selects the log family and the days to keep; the next two how
// many days before 22 Dec 2026 today is; the next two seed how the log is
// split into blocks of complete lines; the rest is the log. Both must agree
// on the cut, every date shown, and the save date found or the ending.
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "calendar/calendar.h"
#include "fuzz_check.h"
#include "logformat/log_family.h"
#include "logformat/save_date_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace logweed;
  if (size < 5) return 0;
  const LogFamily* const families[] = {&kDbridgeFamily, &kFrontdoorFamily, &kBinkleyFamily, &kEzycomFamily};
  const LogFamily& family = *families[data[0] & 3];
  const int keep = (data[0] >> 2) & 15;
  const CalDate today = shift_date(CalDate{22, 12, 2026}, data[1] | data[2] << 8);
  const std::uint32_t seed = static_cast<std::uint32_t>(data[3] | data[4] << 8);
  const std::string_view text(reinterpret_cast<const char*>(data) + 5, size - 5);

  const search_harness::Outcome plain = search_harness::plain_search(family, text, today, keep);
  std::minstd_rand rng(seed + 1);
  const search_harness::Outcome fast =
      search_harness::fast_search(family, text, today, keep, [&rng] { return static_cast<std::size_t>(rng() % 300); });
  const std::string differs = search_harness::disagreement(fast, plain);
  fuzz::check(differs.empty(), differs.c_str());
  return 0;
}
