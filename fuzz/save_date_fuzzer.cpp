// The save-date search's fast first pass against the plain one. The input's
// first byte picks the log family, the days to keep and whether to
// archive; the next two how many days before 22 Dec 2026 today is; the next
// two seed the cuts of the log into pieces of whole lines; the rest is the
// log. Both passes must decide alike, and so must the later passes behind
// them: every date shown, every byte archived and written ahead, the find
// or the stop, the archive's length at the find.
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/calendar.h"
#include "fuzz_check.h"
#include "platform/line_form.h"
#include "trim/log_family.h"
#include "trim/save_date_feed.h"
#include "trim/save_date_rule.h"

namespace {

using fuzz::check;

class RecordingSink final : public SearchSink {
 public:
  void show_date(const ScannedDate& date) override {
    if (!shown.empty() && shown.back() == date) return;
    shown.push_back(date);
  }
  void archive_lines(std::string_view lines) override { archive += lines; }
  void archive_line(std::string_view raw) override {
    for (const char c : raw) {
      if (c != 0x1A) archive.push_back(c);
    }
  }
  std::uint64_t archived() const override { return archive.size(); }
  void keep_ahead(std::string_view lines, std::uint64_t end, std::size_t plain_lines) override {
    check(lines.empty() || lines.back() == '\n', "only whole lines are written ahead");
    ahead += lines;
    ahead_end = end;
    if (plain_lines == std::string_view::npos) return;
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < lines.size(); ++count) {
      const std::size_t next = lines.find('\n', pos) + 1;
      check(platform::is_plain_line(lines.substr(pos, next - pos)), "a count is given only for plain lines");
      pos = next;
    }
    check(count == plain_lines, "the count of plain lines written ahead is theirs");
  }

  std::vector<ScannedDate> shown;
  std::string archive;
  std::string ahead;
  std::uint64_t ahead_end = 0;
};

struct Outcome {
  std::optional<Find> first;
  RecordingSink sink;
  std::optional<std::uint64_t> kept_from;
  std::vector<PassEnd> ends;
  CalDate save_date{};
  std::optional<Find> found;
  std::optional<std::uint64_t> archive_bytes;
  bool archive_exact = false;
};

std::optional<Find> fast_first_pass(SaveDateRule& rule, std::string_view text, SearchSink& sink, std::uint32_t seed) {
  FirstPassFeed feed(rule, sink);
  std::minstd_rand rng(seed + 1);
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', std::min(text.size(), pos + rng() % 300));
    end = end == std::string_view::npos ? text.rfind('\n') + 1 : end + 1;
    if (end <= pos) end = text.size();
    // In a buffer of exactly its size: a read past its end shows.
    const std::unique_ptr<char[]> copy(new char[end - pos]);
    std::memcpy(copy.get(), text.data() + pos, end - pos);
    if (const std::optional<Find> found = feed.feed(std::string_view(copy.get(), end - pos), pos)) return found;
    pos = end;
  }
  return std::nullopt;
}

Outcome search(bool fast, const LogFamily& family, std::string_view text, const CalDate& today, int keep,
               bool archiving, std::uint32_t seed) {
  Outcome out;
  out.save_date = shift_date(today, keep);
  SaveDateRule rule(family, out.save_date, today, archiving);
  out.first = fast ? fast_first_pass(rule, text, out.sink, seed) : plain_first_pass(rule, text, out.sink);
  out.kept_from = rule.kept_from();
  out.found = out.first;
  if (out.found) out.archive_bytes = out.sink.archive.size();
  rule.end_first_pass();
  std::string scratch;
  while (!out.found) {
    const PassEnd end = rule.next_save_date(out.save_date, keep);
    out.ends.push_back(end);
    if (end != PassEnd::Moved) return out;
    std::size_t pos = 0;
    while (!out.found && pos < text.size() && rule.rereads(pos)) {
      const std::size_t lf = text.find('\n', pos);
      const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
      bool has_lf = false;
      const std::string_view body = platform::line_body(text.substr(pos, next - pos), scratch, has_lf);
      if (rule.later_pass_line(family.scan(body, rule.date()))) out.found = Find{pos, rule.date()};
      pos = next;
    }
    if (out.found) continue;
    if (const std::optional<SaveDateRule::Noted> noted = rule.noted_find()) {
      out.found = noted->find;
      out.archive_bytes = noted->archive_bytes;
    }
  }
  out.archive_exact = rule.archive_exact_at(out.found->offset);
  return out;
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
