// A complete save-date search over a log in memory, fast or reference: the
// harness the unit test and the fuzz target use to check the fast feed
// against the reference rule.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calendar/calendar.h"
#include "logformat/binkley_readings.h"
#include "logformat/binkley_years.h"
#include "logformat/log_family.h"
#include "logformat/save_date_feed.h"
#include "logformat/save_date_rule.h"
#include "text/line_form.h"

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
  // A search that read the years in log order wrong and found no cut in
  // the end shows the dates only as far as it read.
  bool shown_in_part = false;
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

// The log cut into pieces of whole lines as the reader hands them out (the
// last line, without a line end, alone), from `from` on. reach() tells how
// far past a piece's start its end may be looked for.
inline std::vector<std::pair<std::size_t, std::size_t>> pieces_of(std::string_view text, std::size_t from,
                                                                  const std::function<std::size_t()>& reach) {
  std::vector<std::pair<std::size_t, std::size_t>> pieces;
  for (std::size_t pos = from; pos < text.size();) {
    std::size_t end = text.find('\n', std::min<std::size_t>(text.size(), pos + reach()));
    end = end == std::string_view::npos ? text.rfind('\n') + 1 : end + 1;
    if (end <= pos) end = text.size();
    pieces.emplace_back(pos, end);
    pos = end;
  }
  return pieces;
}

// A piece in a buffer of exactly its size, so that a read past its end shows.
struct Piece {
  explicit Piece(std::string_view bytes) : copy(new char[bytes.size()]), size(bytes.size()) {
    std::memcpy(copy.get(), bytes.data(), size);
  }
  [[nodiscard]] std::string_view view() const { return std::string_view(copy.get(), size); }
  std::unique_ptr<char[]> copy;
  std::size_t size;
};

// The fast feed, given the log in pieces.
inline Outcome fast_search_by_date(const LogFamily& family, std::string_view text, const CalDate& today, int keep,
                                   const std::function<std::size_t()>& reach) {
  Outcome out;
  SaveDateRule rule(family, shift_date(today, keep), today);
  SaveDateFeed feed(rule, [&out](const ScannedDate& d) { note_shown(out, d); });
  for (const auto& [pos, end] : pieces_of(text, 0, reach)) {
    const std::size_t cut = feed.feed(Piece(text.substr(pos, end - pos)).view());
    if (cut != std::string_view::npos) {
      out.cut = pos + cut;
      break;
    }
  }
  finish(out, rule, keep);
  return out;
}

// A log without years, searched as the run searches it (save_date_search.h):
// the years read in log order from a first bound (the run's guess, unless
// one is given), checked on the lines after the cut; where the check fails,
// the reading from the end, and the lines from its cut read again.
inline Outcome fast_search_by_order(const LogFamily& family, std::string_view text, const CalDate& today, int keep,
                                    const std::function<std::size_t()>& reach,
                                    std::optional<std::int64_t> first_bound = std::nullopt,
                                    std::size_t block_size = 4096) {
  Outcome out;
  const CalDate save = shift_date(today, keep);
  const std::int64_t today_day = day_serial(today);
  const ReadAt read = [text](std::uint64_t at, char* buf, std::size_t n) {
    const std::string_view part = text.substr(std::min<std::size_t>(at, text.size()), n);
    std::memcpy(buf, part.data(), part.size());
    return part.size();
  };
  auto rule = std::make_unique<SaveDateRule>(family, save, today);
  bool showing = true;
  const auto shown = [&out, &showing](const ScannedDate& d) {
    if (showing) note_shown(out, d);
  };
  auto feed = std::make_unique<SaveDateFeed>(*rule, shown);
  ForwardYears years(first_bound ? *first_bound : guess_first_bound(family.scan, read, text.size(), today_day),
                     today_day);
  rule->take_days_from(&years);
  std::size_t archived = 0;
  ScannedDate at_cut;
  for (const auto& [pos, end] : pieces_of(text, 0, reach)) {
    const Piece piece(text.substr(pos, end - pos));
    if (out.cut) {
      if (!years.failed()) feed->feed(piece.view());
      continue;
    }
    const std::size_t cut = feed->feed(piece.view());
    if (cut == std::string_view::npos) {
      archived = end;
      if (years.failed()) break;
      continue;
    }
    out.cut = pos + cut;
    at_cut = rule->date();
    out.found_save_date = rule->found_save_date();
    out.recalculations = rule->recalculations();
    rule->report_cuts(false);
    showing = false;
    const std::size_t lf = text.find('\n', *out.cut);
    if (lf != std::string_view::npos && lf + 1 < end) feed->feed(Piece(text.substr(lf + 1, end - lf - 1)).view());
  }
  out.any_dated = rule->any_dated();
  if (years.holds()) {
    if (out.cut) {
      out.last_date = at_cut;
    } else {
      out.last_date = rule->date();
      out.ending = rule->ending(keep);
    }
    return out;
  }
  const YearsReading exact = read_years_from_the_end(family.scan, read, text.size(), day_serial(save), today_day,
                                                     block_size, std::numeric_limits<std::size_t>::max());
  rule->take_days_from(nullptr);
  if (exact.cut && exact.cut == out.cut) {  // the same line, on another day
    rule->report_cuts(true);
    rule->is_cut_on(exact.cut_day);
    out.found_save_date = rule->found_save_date();
    out.recalculations = rule->recalculations();
    out.last_date = at_cut;
    return out;
  }
  if (!exact.cut) {
    rule->date() = exact.last;
    out.cut.reset();
    out.found_save_date = CalDate{};
    out.recalculations = 0;
    out.any_dated = exact.any_dated;
    out.last_date = exact.last;
    out.ending = rule->ending(keep);
    out.shown_in_part = true;
    return out;
  }
  std::size_t from = archived;
  if (out.cut && *exact.cut > *out.cut) {
    from = *out.cut;
  } else if (*exact.cut < (out.cut ? *out.cut : archived)) {
    from = 0;
    out.shown.clear();
  }
  if (from == 0 || out.cut) {
    const ScannedDate date = from == 0 ? ScannedDate{} : at_cut;
    rule = std::make_unique<SaveDateRule>(family, save, today);
    rule->date() = date;
    feed = std::make_unique<SaveDateFeed>(*rule, shown);
  }
  showing = true;
  for (const auto& [pos, end] : pieces_of(text, from, reach)) {
    if (end <= *exact.cut) {
      feed->feed(Piece(text.substr(pos, end - pos)).view());
      continue;
    }
    feed->feed(Piece(text.substr(pos, *exact.cut - pos)).view());
    const std::size_t lf = text.find('\n', *exact.cut);
    const std::size_t line_end = lf == std::string_view::npos ? text.size() : lf + 1;
    std::string scratch;
    bool has_lf = false;
    family.scan(text::line_body(text.substr(*exact.cut, line_end - *exact.cut), scratch, has_lf), rule->date());
    note_shown(out, rule->date());
    break;
  }
  rule->is_cut_on(exact.cut_day);
  out.cut = exact.cut;
  out.found_save_date = rule->found_save_date();
  out.recalculations = rule->recalculations();
  out.last_date = rule->date();
  out.any_dated = true;
  return out;
}

inline Outcome fast_search(const LogFamily& family, std::string_view text, const CalDate& today, int keep,
                           const std::function<std::size_t()>& reach) {
  if (family.years_by_order) return fast_search_by_order(family, text, today, keep, reach);
  return fast_search_by_date(family, text, today, keep, reach);
}

// What must agree between the two; empty when all does, else what did not.
inline std::string disagreement(const Outcome& fast, const Outcome& plain) {
  if (fast.cut != plain.cut) return "the cut";
  const bool shown_agree = fast.shown_in_part
                               ? fast.shown.size() <= plain.shown.size() &&
                                     std::equal(fast.shown.begin(), fast.shown.end(), plain.shown.begin())
                               : fast.shown == plain.shown;
  if (!shown_agree) return "the dates shown";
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
