// The save-date search's fast first pass against the plain one. The input's
// first byte picks the log family, the days to keep and whether to
// archive; the next two how many days before 22 Dec 2026 today is; the next
// two seed the cuts of the log into pieces of whole lines; the rest is the
// log. Both passes must decide alike, and so must the later passes behind
// them: every date shown, every byte archived and written ahead, the find
// or the stop, the archive's length at the find.
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>

#include "calendar/calendar.h"
#include "fuzz_check.h"
#include "trim/log_family.h"
#include "trim/save_date_harness.h"
#include "trim/save_date_rule.h"

namespace {

using fuzz::check;

using search_harness::Outcome;

Outcome search(bool fast, const LogFamily& family, std::string_view text, const CalDate& today, int keep,
               bool archiving, std::uint32_t seed) {
  return search_harness::search(
      [&](SaveDateRule& rule, std::string_view log, SearchSink& sink) {
        if (!fast) return plain_first_pass(rule, log, sink);
        std::minstd_rand rng(seed + 1);
        return search_harness::fast_first_pass(rule, log, sink, [&] { return rng() % 300; });
      },
      family, text, today, keep, archiving);
}

bool same(const std::optional<Find>& a, const std::optional<Find>& b) {
  return a.has_value() == b.has_value() && (!a || (a->offset == b->offset && a->date == b->date));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const LogFamily* const families[] = {&kDbridgeFamily, &kFrontdoorFamily, &kBinkleyFamily, &kEzycomFamily};
  const LogFamily& family = *families[data[0] & 3];
  const int keep = (data[0] >> 2) & 7;
  const bool archiving = (data[0] & 0x20) != 0;
  const CalDate today = shift_date(CalDate{22, 12, 2026}, data[1] | data[2] << 8);
  const std::uint32_t seed = static_cast<std::uint32_t>(data[3] | data[4] << 8);
  const std::string_view text(reinterpret_cast<const char*>(data) + 5, size - 5);

  const Outcome plain = search(false, family, text, today, keep, archiving, seed);
  const Outcome fast = search(true, family, text, today, keep, archiving, seed);
  for (const Outcome* o : {&plain, &fast}) {
    check(o->sink.unwhole == 0, "only whole lines are written ahead");
    check(o->sink.miscounted == 0, "a count is given only for plain lines, and it is theirs");
  }
  check(fast.sink.shown == plain.sink.shown, "the same dates are shown");
  check(fast.sink.archive == plain.sink.archive, "the same lines are archived");
  check(fast.kept_from == plain.kept_from, "the kept part begins at the same line");
  check(same(fast.first, plain.first), "the first pass finds the same line");
  // At a find in the first pass the fast feed leaves its piece's lines
  // unwritten ahead; they are taken back anyway.
  if (plain.first) {
    check(plain.sink.ahead.compare(0, fast.sink.ahead.size(), fast.sink.ahead) == 0, "the same lines are written ahead");
  } else {
    check(fast.sink.ahead == plain.sink.ahead && fast.sink.ahead_end == plain.sink.ahead_end,
          "the same lines are written ahead");
  }
  check(fast.ends == plain.ends && fast.save_date == plain.save_date, "the passes end alike");
  check(same(fast.found, plain.found), "the search finds the same line");
  check(fast.archive_bytes == plain.archive_bytes, "the archive's length at the find is the same");
  check(fast.archive_exact == plain.archive_exact, "the archive is as exact at the find");
  return 0;
}
