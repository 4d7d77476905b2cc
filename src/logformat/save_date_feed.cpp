/*
 * Finds the cut in a block while scanning as few lines as possible. On each turn feed jumps past
 * runs of lines that need no scan, then asks the memos, and passes only what is left to scan_line.
 * The rule's date and the memos carry over from one block to the next, so blocks must be fed in
 * log order.
 */
#include "logformat/save_date_feed.h"

#include <utility>

#include "logformat/log_family.h"
#include "text/line_form.h"
#include "text/line_walker.h"

namespace logweed {

SaveDateFeed::SaveDateFeed(SaveDateRule& rule, std::function<void(const ScannedDate&)> shown)
    : rule_(rule),
      shown_(std::move(shown)),
      reaching_scan_(scanner_with_reach(rule.family().scan)),
      lead_(date_lead_byte(rule.family().scan)) {}

void SaveDateFeed::skip_alike_lines(text::LineWalker& lines, std::string_view block) {
  if (!alike_runs_ || !memos_.dated_stretch(stretch_)) return;
  const text::AlikeRun alike = text::skip_alike_lines(block, lines.position(), stretch_);
  if (alike.lines > 0) lines.resume_at(alike.end);
  // A line compared and found without the date disables skipping until the
  // next dated line.
  alike_runs_ = !alike.unlike;
}

bool SaveDateFeed::scan_line(std::string_view body) {
  ScanReach reach;
  const int fields =
      reaching_scan_ ? reaching_scan_(body, rule_.date(), reach) : rule_.family().scan(body, rule_.date());
  memos_.remember(body, reach, fields);
  if (fields >= 1) {
    alike_runs_ = true;
    shown_(rule_.date());
  }
  return rule_.is_cut(fields);
}

std::size_t SaveDateFeed::feed(std::string_view block, bool begins_inside_line) {
  text::LineWalker lines(block);
  if (begins_inside_line) {
    const std::size_t lf = block.find('\n');
    // Without a line feed the whole block is still the same long line, and no line starts in it.
    if (lf == std::string_view::npos) return std::string_view::npos;
    lines.resume_at(lf + 1);
  }
  std::size_t pos = 0;
  std::size_t end = 0;
  bool plain = false;
  for (;;) {
    skip_alike_lines(lines, block);
    if (lead_ != '\0') {
      const std::size_t led = text::next_line_led_by(block, lines.position(), lead_);
      if (led > lines.position()) lines.resume_at(led);
    }
    if (!lines.next(pos, end, plain)) return std::string_view::npos;
    const std::string_view raw = block.substr(pos, end - pos);
    bool has_lf = true;
    const std::string_view body = plain ? text::plain_body(raw) : text::line_body(raw, scratch_, has_lf);
    // A held line skips is_cut as well: its scan would leave the rule's date as it is, and that
    // date has already been judged.
    if (memos_.hold(body)) continue;
    if (scan_line(body)) return pos;
  }
}

}  // namespace logweed
