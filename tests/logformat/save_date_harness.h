// A complete save-date search over a log in memory, fast or reference: the
// harness the unit test and the fuzz target use to check the fast feed
// against the reference rule.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/calendar.h"
#include "logformat/log_family.h"
#include "logformat/save_date_feed.h"
#include "logformat/save_date_rule.h"

namespace logweed::search_harness {

// Everything a search decides.
struct Outcome {
  std::vector<ScannedDate> shown;  // the dates of the dated lines scanned, repeats dropped
  std::optional<std::size_t> cut;  // where the cut line begins
  CalDate found_save_date{};
  int recalculations = 0;
  bool any_dated = false;
  std::optional<SaveDateRule::Ending> ending;  // without a cut
  ScannedDate last_date;                       // the date the search ended with
};

inline void note_shown(Outcome& out, const ScannedDate& date) {
  if (out.shown.empty() || !(out.shown.back() == date)) out.shown.push_back(date);
}

inline void finish(Outcome& out, const SaveDateRule& rule, int keep) {
  out.any_dated = rule.any_dated();
  out.last_date = rule.date();
  if (out.cut) {
    out.found_save_date = rule.found_save_date();
    out.recalculations = rule.recalculations();
  } else {
    out.ending = rule.ending(keep);
  }
}

// The plain rule, a line at a time.
inline Outcome plain_search(const LogFamily& family, std::string_view text, const CalDate& today, int keep) {
  Outcome out;
  SaveDateRule rule(family, shift_date(today, keep), today);
  out.cut = plain_cut_search(rule, text, [&out](const ScannedDate& d) { note_shown(out, d); });
  finish(out, rule, keep);
  return out;
}

// The fast feed, given the log in pieces of whole lines as the reader hands
// them out (the last line, without a line end, alone), each in a buffer of
// exactly its size so that a read past its end shows. reach() tells how far
// past a piece's start its end may be looked for.
inline Outcome fast_search(const LogFamily& family, std::string_view text, const CalDate& today, int keep,
                           const std::function<std::size_t()>& reach) {
  Outcome out;
  SaveDateRule rule(family, shift_date(today, keep), today);
  SaveDateFeed feed(rule, [&out](const ScannedDate& d) { note_shown(out, d); });
  for (std::size_t pos = 0; pos < text.size() && !out.cut;) {
    std::size_t end = text.find('\n', std::min<std::size_t>(text.size(), pos + reach()));
    end = end == std::string_view::npos ? text.rfind('\n') + 1 : end + 1;
    if (end <= pos) end = text.size();
    const std::unique_ptr<char[]> copy(new char[end - pos]);
    std::memcpy(copy.get(), text.data() + pos, end - pos);
    const std::size_t cut = feed.feed(std::string_view(copy.get(), end - pos));
    if (cut != std::string_view::npos) out.cut = pos + cut;
    pos = end;
  }
  finish(out, rule, keep);
  return out;
}

// What must agree between the two; empty when all does, else what did not.
inline std::string disagreement(const Outcome& fast, const Outcome& plain) {
  if (fast.cut != plain.cut) return "the cut";
  if (!(fast.shown == plain.shown)) return "the dates shown";
  if (fast.any_dated != plain.any_dated) return "whether any line is dated";
  if (!(fast.last_date == plain.last_date)) return "the date the search ended with";
  if (!(fast.found_save_date == plain.found_save_date) || fast.recalculations != plain.recalculations)
    return "the save date found";
  if (fast.ending.has_value() != plain.ending.has_value()) return "the ending";
  if (plain.ending && (fast.ending->end != plain.ending->end || !(fast.ending->save_date == plain.ending->save_date) ||
                       fast.ending->recalculations != plain.ending->recalculations))
    return "the ending";
  return {};
}

}  // namespace logweed::search_harness
