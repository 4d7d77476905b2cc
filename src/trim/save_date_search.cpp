#include "trim/save_date_search.h"

#include <optional>
#include <string>

#include "core/errors.h"
#include "logformat/log_family.h"
#include "logformat/save_date_feed.h"
#include "logformat/save_date_rule.h"
#include "logformat/type_guess.h"
#include "screen/run_display.h"
#include "text/line_form.h"
#include "trim/day_archive.h"
#include "trim/kept_copy.h"
#include "trim/log_reading.h"
#include "trim/log_source.h"

namespace logweed {

namespace {

// The log has lines but none dated in its type's format, so the given type
// is wrong. Reread the log to report which types it matches.
[[noreturn]] void stop_for_wrong_type(LogSource& log, LogType type, const CalDate& today) {
  FamilyGuess guess(today);
  log.rewind();
  std::string scratch;
  read_all_lines_now(log.file(), [&](const LinePiece& piece) {
    // Only a line's start can carry a date; skip continuation pieces.
    std::size_t pos = 0;
    if (piece.begins_inside_line) {
      const std::size_t lf = piece.bytes.find('\n');
      pos = lf == std::string_view::npos ? piece.bytes.size() : lf + 1;
    }
    while (pos < piece.bytes.size()) {
      const std::size_t lf = piece.bytes.find('\n', pos);
      const std::size_t end = lf == std::string_view::npos ? piece.bytes.size() : lf + 1;
      bool has_lf = false;
      guess.line(text::line_body(piece.bytes.substr(pos, end - pos), scratch, has_lf));
      pos = end;
    }
    return true;
  });
  log.check_read();
  stop_with_error(ErrorNumber::WrongType, wrong_type_detail(log.name(), type, guess));
}

// No line is dated on or after the save date: the run ends with the stop
// text and the log unchanged.
NoCut no_cut(const SaveDateRule& rule, const LogFamily& family, const SearchTerms& terms, RunDisplay& display) {
  const SaveDateRule::Ending ending = rule.ending(terms.days_to_keep);
  display.recalculated(ending.recalculations, family.recalc_date(ending.save_date));
  const std::string text = ending.end == SearchEnd::NotWritten
                               ? family.not_written_stop(ending.save_date, rule.date())
                               : family.older_stop(ending.save_date, rule.date(), terms.today);
  return NoCut{text + "\n"};
}

}  // namespace

SearchOutcome search_save_date(LogSource& log, const LogFamily& family, const SearchTerms& terms, DayArchive* archive,
                               KeptCopy& kept, RunDisplay& display) {
  SaveDateRule rule(family, terms.save_date, terms.today);
  std::optional<ScannedDate> shown;
  SaveDateFeed feed(rule, [&](const ScannedDate& date) {
    if (shown && *shown == date) return;
    shown = date;
    display.search_date(family.working_on(date));
  });
  std::optional<SearchResult> found;
  bool any_line = false;
  read_lines_to_end(log.file(), [&](const LinePiece& piece) {
    any_line = true;
    const std::size_t cut = feed.feed(piece.bytes, piece.begins_inside_line);
    if (archive) archive->write(piece.bytes.substr(0, cut));
    if (cut == std::string_view::npos) return true;
    found = SearchResult{piece.offset + cut, rule.date(), rule.found_save_date(), rule.recalculations()};
    kept.copy(piece.from(cut));
    return false;
  });
  log.check_read();
  if (!found) {
    // Check the log was not emptied or rotated meanwhile; otherwise the
    // verdict would be about what was left.
    log.check_unchanged();
    if (any_line && !rule.any_dated()) stop_for_wrong_type(log, terms.log_type, terms.today);
    return no_cut(rule, family, terms, display);
  }
  if (found->recalculations > 0) display.recalculated(found->recalculations, family.recalc_date(found->save_date));
  return *found;
}

}  // namespace logweed
