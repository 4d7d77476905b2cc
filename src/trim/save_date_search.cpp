#include "trim/save_date_search.h"

#include <string>

#include "calendar/calendar.h"
#include "core/errors.h"
#include "logformat/binkley_readings.h"
#include "logformat/binkley_years.h"
#include "logformat/log_family.h"
#include "logformat/save_date_feed.h"
#include "logformat/save_date_rule.h"
#include "logformat/type_guess.h"
#include "platform/fs.h"
#include "platform/io_buffer.h"
#include "screen/run_display.h"
#include "text/line_form.h"
#include "trim/day_archive.h"
#include "trim/kept_copy.h"
#include "trim/log_reading.h"
#include "trim/log_source.h"
#include "trim/stop_on.h"

namespace logweed {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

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

// Where the line that begins at `at` ends in bytes: past its LF, or at the
// end of the piece that holds its beginning.
std::size_t end_of_line(std::string_view bytes, std::size_t at) {
  const std::size_t lf = bytes.find('\n', at);
  return lf == kNone ? bytes.size() : lf + 1;
}

}  // namespace

SaveDateSearch::SaveDateSearch(LogSource& log, const LogFamily& family, const SearchTerms& terms, DayArchive* archive,
                               KeptCopy& kept, RunDisplay& display)
    : log_(log), family_(family), terms_(terms), archive_(archive), kept_(kept), display_(display) {}

SaveDateSearch::~SaveDateSearch() = default;

void SaveDateSearch::start_reading() {
  rule_ = std::make_unique<SaveDateRule>(family_, terms_.save_date, terms_.today);
  feed_ = std::make_unique<SaveDateFeed>(*rule_, [this](const ScannedDate& date) { show(date); });
  shown_.reset();
}

void SaveDateSearch::show(const ScannedDate& date) {
  // The lines after the cut are read for their years alone.
  if (found_ || (shown_ && *shown_ == date)) return;
  shown_ = date;
  display_.search_date(family_.working_on(date));
}

SearchOutcome SaveDateSearch::search() {
  start_reading();
  const ReadAt read = [this](std::uint64_t at, char* buf, std::size_t n) { return log_.file().read_at(at, buf, n); };
  if (family_.years_by_order) {
    const std::int64_t today = day_serial(terms_.today);
    const std::uint64_t size = static_cast<std::uint64_t>(log_.starting_size());
    years_ = std::make_unique<ForwardYears>(guess_first_bound(family_.scan, read, size, today), today);
    rule_->take_days_from(years_.get());
  }
  bool any_line = false;
  std::uint64_t archived = 0;  // the archive holds the log up to here
  read_lines_to_end(log_.file(), [&](const LinePiece& piece) {
    any_line = true;
    if (!terms_.dry_run) log_.file().forget_behind();
    const std::size_t cut = feed_->feed(piece.bytes, piece.begins_inside_line);
    if (archive_) archive_->write(piece.bytes.substr(0, cut));
    if (cut == kNone) {
      archived = piece.offset + piece.bytes.size();
      // Years in log order that fail their check are no guide to the cut.
      return !(years_ && years_->failed());
    }
    found_ = SearchResult{piece.offset + cut, rule_->date(), rule_->found_save_date(), rule_->recalculations()};
    kept_.copy(piece.from(cut));
    if (years_) {
      // The years read on are checked to the log's end.
      rule_->report_cuts(false);
      const std::size_t next = end_of_line(piece.bytes, cut);
      if (next < piece.bytes.size()) feed_->feed(piece.bytes.substr(next));
    }
    return false;
  });
  log_.check_read();
  if (found_) {
    if (found_->recalculations > 0)
      display_.recalculated(found_->recalculations, family_.recalc_date(found_->save_date));
    return *found_;
  }
  // Check the log was not emptied or rotated meanwhile; otherwise the
  // verdict would be about what was left.
  log_.check_unchanged();
  if (years_ && !years_->holds()) {
    // Stopped early, the search read the log up to here; else to its end.
    std::uint64_t end = log_.file().position();
    if (years_->failed()) {
      const platform::Result<std::uint64_t> length = platform::file_length(log_.file());
      if (length) end = *length;
    }
    return cut_at(read_exactly(end), archived);
  }
  if (any_line && !rule_->any_dated()) stop_for_wrong_type(log_, terms_.log_type, terms_.today);
  return ending_without_cut();
}

void SaveDateSearch::check(const LinePiece& piece) {
  if (years_ && !years_->failed()) feed_->feed(piece.bytes, piece.begins_inside_line);
}

std::optional<SaveDateSearch::Reread> SaveDateSearch::settle() {
  if (!years_) return std::nullopt;
  if (years_->holds()) {
    years_.reset();
    return std::nullopt;
  }
  const YearsReading exact = read_exactly(log_.file().position());
  if (exact.cut == found_->offset) {
    // The same line, on another day.
    rule_->report_cuts(true);
    rule_->is_cut_on(exact.cut_day);
    found_->save_date = rule_->found_save_date();
    found_->recalculations = rule_->recalculations();
    years_.reset();
    if (found_->recalculations > 0)
      display_.recalculated(found_->recalculations, family_.recalc_date(found_->save_date));
    return Reread{*found_, false};
  }
  kept_.start_over();
  if (exact.cut && *exact.cut > found_->offset) {
    // The archive holds the lines before the cut found; the lines from it
    // on are read again, from the date it left scanned (scanning the cut
    // line again leaves the same).
    stop_on(log_.file().seek(found_->offset), ErrorNumber::LogOpen, log_.name());
    const ScannedDate at_cut = found_->date;
    start_reading();
    rule_->date() = at_cut;
  }
  return Reread{cut_at(exact, found_->offset), exact.cut.has_value()};
}

YearsReading SaveDateSearch::read_exactly(std::uint64_t end) {
  const ReadAt read = [this](std::uint64_t at, char* buf, std::size_t n) { return log_.file().read_at(at, buf, n); };
  const YearsReading exact =
      read_years_from_the_end(family_.scan, read, end, day_serial(terms_.save_date), day_serial(terms_.today),
                              platform::kIoBufferSize, platform::kIoBufferSize);
  // A log cut short meanwhile would have read short.
  log_.check_unchanged();
  return exact;
}

SearchOutcome SaveDateSearch::cut_at(const YearsReading& exact, std::uint64_t archived) {
  years_.reset();
  rule_->take_days_from(nullptr);
  if (!exact.cut) {
    rule_->date() = exact.last;
    return ending_without_cut();
  }
  if (*exact.cut < archived) {
    // Lines of the kept part went to the archive: all is read again.
    if (archive_) archive_->take_back();
    log_.rewind();
    start_reading();
  }
  // From the read position on, every line before the cut goes to the
  // archive; the lines are still scanned for the Search field.
  const std::uint64_t cut = *exact.cut;
  found_.reset();
  read_lines_to_end(log_.file(), [&](const LinePiece& piece) {
    if (piece.offset + piece.bytes.size() <= cut) {
      feed_->feed(piece.bytes, piece.begins_inside_line);
      if (archive_) archive_->write(piece.bytes);
      return true;
    }
    const std::size_t at = static_cast<std::size_t>(cut - piece.offset);
    feed_->feed(piece.bytes.substr(0, at), piece.begins_inside_line);
    if (archive_) archive_->write(piece.bytes.substr(0, at));
    std::string scratch;
    bool has_lf = false;
    family_.scan(text::line_body(piece.bytes.substr(at, end_of_line(piece.bytes, at) - at), scratch, has_lf),
                 rule_->date());
    show(rule_->date());
    rule_->report_cuts(true);
    rule_->is_cut_on(exact.cut_day);
    found_ = SearchResult{cut, rule_->date(), rule_->found_save_date(), rule_->recalculations()};
    kept_.copy(piece.from(at));
    return false;
  });
  log_.check_read();
  // The reading from the end met a line that reading from the top did not.
  if (!found_) stop_with_error(ErrorNumber::WorkFileWrite, log_.changed_meanwhile_detail());
  if (found_->recalculations > 0) display_.recalculated(found_->recalculations, family_.recalc_date(found_->save_date));
  return *found_;
}

// No line is dated on or after the save date: the run ends with the stop
// text and the log unchanged.
SearchOutcome SaveDateSearch::ending_without_cut() {
  const SaveDateRule::Ending ending = rule_->ending(terms_.days_to_keep);
  display_.recalculated(ending.recalculations, family_.recalc_date(ending.save_date));
  const std::string text = ending.end == SearchEnd::NotWritten
                               ? family_.not_written_stop(ending.save_date, rule_->date())
                               : family_.older_stop(ending.save_date, rule_->date(), terms_.today);
  return NoCut{text + "\n"};
}

}  // namespace logweed
