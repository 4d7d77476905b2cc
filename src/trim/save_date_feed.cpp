#include "trim/save_date_feed.h"

#include "text/line_form.h"
#include "text/line_walker.h"
#include "trim/log_family.h"

namespace {

// Consecutive plain lines bound for the archive, handed on in one piece.
class ArchiveRun {
 public:
  ArchiveRun(SearchSink& sink, std::string_view block) : sink_(sink), block_(block) {}
  ArchiveRun(const ArchiveRun&) = delete;
  ArchiveRun& operator=(const ArchiveRun&) = delete;
  ~ArchiveRun() { flush(); }
  void add(std::size_t from, std::size_t to) {
    if (from_ == to_) from_ = from;
    to_ = to;
  }
  void flush() {
    if (to_ > from_) sink_.archive_lines(block_.substr(from_, to_ - from_));
    from_ = to_ = 0;
  }
  std::size_t size() const { return to_ - from_; }

 private:
  SearchSink& sink_;
  std::string_view block_;
  std::size_t from_ = 0;
  std::size_t to_ = 0;
};

}  // namespace

FirstPassFeed::FirstPassFeed(SaveDateRule& rule, SearchSink& sink)
    : rule_(rule), sink_(sink), reaching_scan_(scanner_with_reach(rule.family().scan)) {}

std::optional<Find> FirstPassFeed::feed(std::string_view block, std::uint64_t base) {
  const bool archiving = rule_.archiving();
  // Where this piece's lines written ahead begin, if they do.
  std::size_t ahead_pos = rule_.kept_from() ? 0 : std::string_view::npos;
  std::size_t lines_before_ahead = 0;
  std::size_t lines_in_block = 0;
  bool ahead_unplain = false;  // a whole line written ahead is not plain
  ArchiveRun archive_run(sink_, block);
  text::LineWalker lines(block);
  std::size_t pos = 0;
  std::size_t end = 0;
  bool plain = false;
  // Plain lines that change no date, from from to to: they go into the
  // archive's run of lines, or keep it from going on.
  const auto pass_unchanged = [&](std::size_t from, std::size_t to) {
    if (!archiving) return;
    if (rule_.first_pass_unchanged(base + from) == LineFate::Archive) {
      archive_run.add(from, to);
    } else {
      archive_run.flush();
    }
  };
  for (;;) {
    // Behind a dated line, the lines of its date go by together, as long
    // as they are plain: they change nothing but where the archive's run
    // of lines ends. A line that lacks the date stops that until the next
    // dated line.
    if (alike_runs_ && memo_.dated_stretch(stretch_)) {
      const std::size_t run_from = lines.position();
      const text::AlikeRun alike = text::skip_alike_lines(block, run_from, stretch_);
      if (alike.lines > 0) {
        lines.resume_at(alike.end);
        lines_in_block += alike.lines;
        pass_unchanged(run_from, alike.end);
      }
      alike_runs_ = !alike.unlike;
    }
    if (!lines.next(pos, end, plain)) break;
    ++lines_in_block;
    const std::string_view raw = block.substr(pos, end - pos);
    // Most lines: plain, and of the date of the line before.
    if (plain && memo_.hold(text::plain_body(raw))) {
      pass_unchanged(pos, end);
      continue;
    }
    bool has_lf = true;
    const std::string_view body = plain ? text::plain_body(raw) : text::line_body(raw, scratch_, has_lf);
    const std::uint64_t at = base + pos;
    LineFate fate;
    if (memo_.hold(body)) {
      fate = rule_.first_pass_unchanged(at);
    } else {
      ScanReach reach;
      const int fields = reaching_scan_ ? reaching_scan_(body, rule_.date(), reach) : rule_.family().scan(body, rule_.date());
      memo_.remember(body, reach, fields);
      if (fields >= 1) {
        alike_runs_ = true;
        sink_.show_date(rule_.date());
      }
      fate = rule_.first_pass_line(fields, at, sink_.archived() + archive_run.size());
      if (fate == LineFate::Found) return Find{at, rule_.date()};
      if (ahead_pos == std::string_view::npos && rule_.kept_from()) {
        ahead_pos = pos;
        lines_before_ahead = lines_in_block - 1;
      }
    }
    if (!plain && has_lf && ahead_pos != std::string_view::npos) ahead_unplain = true;
    if (fate == LineFate::Archive && plain) {
      archive_run.add(pos, end);
    } else if (fate == LineFate::Archive) {
      archive_run.flush();
      sink_.archive_line(raw);
    } else if (archiving) {
      archive_run.flush();
    }
  }
  // Whole lines only: a last line still being written is the copy's.
  if (ahead_pos != std::string_view::npos) {
    const std::size_t whole_end = block.rfind('\n') + 1;  // 0 when none
    if (whole_end > ahead_pos) {
      // The walk has told the lines apart already: when they are all
      // plain, the copy needs no look at their bytes.
      const std::size_t unfinished = whole_end < block.size() ? 1 : 0;
      const std::size_t plain_lines =
          ahead_unplain ? std::string_view::npos : lines_in_block - lines_before_ahead - unfinished;
      sink_.keep_ahead(block.substr(ahead_pos, whole_end - ahead_pos), base + whole_end, plain_lines);
    }
  }
  return std::nullopt;
}
