#include "trim/save_date_search.h"

#include <cerrno>
#include <optional>
#include <string>

#include "calendar/calendar.h"
#include "core/error_detail.h"
#include "core/errors.h"
#include "text/alike_lines.h"
#include "text/line_form.h"
#include "text/line_walker.h"
#include "screen/status_screen.h"
#include "screen/toolkit.h"
#include "trim/log_family.h"
#include "trim/masks.h"
#include "trim/save_date_feed.h"
#include "trim/run_state.h"
#include "trim/save_date_rule.h"
#include "trim/work_files.h"

namespace {

// The log could not be read on: nothing has been changed yet.
void check_log_read(RunState& run) {
  if (run.log_file.failed()) stop_with_error(kErrLogOpen, file_detail(run.log_file_name, run.log_file.error()));
}

// Reads the log again from its start.
void rewind_log(RunState& run) {
  run.log_file.resume();
  check_log_read(run);
  if (!run.log_file.seek(0)) stop_with_error(kErrLogOpen, file_detail(run.log_file_name, errno));
}

// The log holds no line to cut it at: the run ends with the stop's lines.
[[noreturn]] void search_stop(const std::string& text) { throw TrimStop{text + "\n"}; }

// The rule's decisions, carried out on the work files and the screen. The
// kept part written ahead goes into the new log as the copy would put it
// there, so that when a later pass finds the moved save date on the line
// where it begins (a log with no lines on the save date and a few days
// after it) the log needs no second read.
class WorkFileSink final : public SearchSink {
 public:
  WorkFileSink(RunState& run, const LogFamily& family, const MaskMatcher& masks)
      : run_(run), family_(family), masks_(masks) {}

  void show_date(const ScannedDate& date) override {
    if (shown_any_ && shown_ == date) return;
    shown_ = date;
    shown_any_ = true;
    show_search(run_.screen, family_.working_on(date));
  }
  void archive_lines(std::string_view lines) override { run_.archive_file.write_raw(lines); }
  void archive_line(std::string_view raw) override { run_.archive_file.write_line(raw); }
  std::uint64_t archived() const override { return run_.archive_file.bytes_written(); }
  void keep_ahead(std::string_view lines, std::uint64_t end, std::size_t plain_lines) override {
    if (!ahead_) ahead_ = Counts{run_.lines_kept, run_.lines_masked, run_.bytes_masked, run_.new_log_tmp.bytes_written()};
    if (plain_lines != std::string_view::npos) {
      copy_plain_kept_lines(run_, masks_, lines, plain_lines);
    } else {
      copy_kept_lines(run_, masks_, lines);
    }
    ahead_to_ = end;
  }

  // Where the copy of the kept part goes on when the cut is at found and
  // the lines written ahead began at kept_from: behind them when they
  // begin at the cut, else at the cut, the new log and its counts taken
  // back to where they stood before them.
  std::uint64_t copy_from(std::uint64_t found, std::optional<std::uint64_t> kept_from) {
    if (!ahead_) return found;
    if (kept_from == found && ahead_to_ > found) return ahead_to_;
    check_work_file(run_, run_.new_log_tmp.truncate_to(ahead_->new_log_bytes));
    run_.lines_kept = ahead_->lines_kept;
    run_.lines_masked = ahead_->lines_masked;
    run_.bytes_masked = ahead_->bytes_masked;
    return found;
  }

 private:
  struct Counts {
    std::int64_t lines_kept;
    std::int64_t lines_masked;
    std::int64_t bytes_masked;
    std::uint64_t new_log_bytes;
  };
  RunState& run_;
  const LogFamily& family_;
  const MaskMatcher& masks_;
  ScannedDate shown_;  // the date the Search field shows
  bool shown_any_ = false;
  std::optional<Counts> ahead_;  // what stood before the first lines written ahead
  std::uint64_t ahead_to_ = 0;   // where the lines written ahead end in the log
};

// The first pass: reads the whole log (or up to the find).
std::optional<Find> first_pass(RunState& run, SaveDateRule& rule, SearchSink& sink) {
  FirstPassFeed feed(rule, sink);
  std::string_view block;
  while (run.log_file.next_lines(block)) {
    if (const std::optional<Find> found = feed.feed(block, run.log_file.line_start())) return found;
  }
  check_log_read(run);
  return std::nullopt;
}

// A later pass, for a save date moved later: the lines before the first
// fully dated line are read again with the date carried over; behind it the
// first pass has seen every date already. archive_bytes tells the archive's
// length at a find the first pass has noted.
std::optional<Find> later_pass(RunState& run, SaveDateRule& rule, std::optional<std::uint64_t>& archive_bytes) {
  archive_bytes.reset();
  rewind_log(run);
  std::string scratch;
  std::string_view raw;
  while (rule.rereads(run.log_file.position()) && run.log_file.next_line(raw)) {
    bool has_lf = false;
    const std::string_view body = text::line_body(raw, scratch, has_lf);
    if (rule.later_pass_line(rule.family().scan(body, rule.date()))) return Find{run.log_file.line_start(), rule.date()};
  }
  check_log_read(run);
  const std::optional<SaveDateRule::Noted> noted = rule.noted_find();
  if (!noted) return std::nullopt;
  archive_bytes = noted->archive_bytes;
  return noted->find;
}

// The archive of a completed run holds exactly the lines before the found
// entry, in log order. The first pass archives the lines dated before the
// save date; when that was every line before the entry, the archive is cut
// behind them, else it is written again from the log.
void settle_archive(RunState& run, const SaveDateRule& rule, const Find& found,
                    std::optional<std::uint64_t> archive_bytes) {
  if (!run.archiving) return;
  if (archive_bytes && rule.archive_exact_at(found.offset)) {
    check_work_file(run, run.archive_file.truncate_to(*archive_bytes));
    return;
  }
  check_work_file(run, run.archive_file.truncate_to(run.archive_base));
  rewind_log(run);
  std::string_view raw;
  while (run.log_file.next_line(raw) && run.log_file.line_start() < found.offset) run.archive_file.write_line(raw);
  check_log_read(run);
  check_work_file(run, !run.archive_file.failed());
}

}  // namespace

SearchResult search_save_date(RunState& run, const LogFamily& family, const MaskMatcher& masks) {
  SaveDateRule rule(family, run.save_date, run.today, run.archiving);
  WorkFileSink sink(run, family, masks);
  std::optional<Find> found = first_pass(run, rule, sink);
  std::optional<std::uint64_t> archive_bytes;
  if (found) archive_bytes = run.archive_file.bytes_written();
  rule.end_first_pass();
  int recalculations = 0;
  while (!found) {
    ++recalculations;
    show_status(run.screen, "Couldn't find save date, recalculating ...");
    show_recalc_count(run.screen, recalculations);
    switch (rule.next_save_date(run.save_date, run.days_to_keep)) {
      case PassEnd::NotWritten:
        search_stop(family.not_written_stop(run.save_date, rule.date()));
      case PassEnd::Older:
        search_stop(family.older_stop(run.save_date, rule.date(), run.today));
      case PassEnd::Moved:
        break;
    }
    put_field(run.screen, Field::RecalcDate, "%s", family.recalc_date(run.save_date).c_str());
    found = later_pass(run, rule, archive_bytes);
  }
  settle_archive(run, rule, *found, archive_bytes);
  SearchResult result;
  result.offset = found->offset;
  result.date = found->date;
  result.recalculations = recalculations;
  result.copy_from = sink.copy_from(found->offset, rule.kept_from());
  return result;
}
