/*
 * Finds the line a log is cut at by looking for a save date and, while no line carries it, moving
 * that date on and looking again. The first pass feeds each line's scan to the rule, which answers
 * found, archive or neither, and notes where dates first appear. When that pass finds nothing,
 * next_save_date picks the next key and noted_find looks it up in the notes. The scanned date is
 * shared state: a scan writes into it, and both the rule's tests and the ending read it.
 */
#include "trim/save_date_rule.h"

#include <limits>
#include <string>

#include "calendar/calendar.h"
#include "text/line_form.h"
#include "trim/log_family.h"

namespace {

constexpr std::int64_t kNoKey = std::numeric_limits<std::int64_t>::min();

}  // namespace

SaveDateRule::SaveDateRule(const LogFamily& family, const CalDate& save_date, const CalDate& today, bool archiving)
    : family_(family),
      today_(today),
      archiving_(archiving),
      save_serial_(day_serial(save_date)),
      search_key_(family.save_key(save_date)),
      archive_it_(false),
      last_key_(kNoKey) {
  // The lines before the first dated one have the date zero.
  archive_it_ = archiving_ && before_save_date();
}

bool SaveDateRule::before_save_date() const { return day_serial(family_.line_date(date_, today_)) < save_serial_; }

LineFate SaveDateRule::first_pass_line(int fields, std::uint64_t at, std::uint64_t archive_bytes) {
  if (fields < 1) return first_pass_unchanged(at);
  const std::int64_t key = family_.line_key(date_);
  if (key == search_key_) return LineFate::Found;
  // Behind the first fully dated line a later pass would read every line
  // with the date it has here, so where each date first appears is noted.
  if (!reset_seen_ && fields >= family_.full_fields) {
    reset_seen_ = true;
    reset_offset_ = at;
    // Forgets the previous line's key, so this line is noted even when it repeats that key.
    last_key_ = kNoKey;
  }
  // try_emplace keeps the earliest offset when a date comes back later in the log. The last_key_
  // test only spares a lookup for runs of one date.
  if (reset_seen_ && key != last_key_ && key != -1) first_seen_.try_emplace(key, FirstSeen{at, archive_bytes, date_});
  last_key_ = key;
  // Only a dated line changes the archive test and can begin the kept part.
  if (archiving_ || !kept_from_) {
    const bool before = before_save_date();
    if (archiving_) archive_it_ = before;
    // Set once, while archive_it_ follows each dated line: with save date 5 and lines dated 3, 6,
    // 4, the kept part begins at the 6, yet the 4 is archived again.
    if (!kept_from_ && !before) kept_from_ = at;
  }
  return first_pass_unchanged(at);
}

PassEnd SaveDateRule::next_save_date(CalDate& save_date, int days_to_keep) {
  if (family_.reached_today(save_date, today_)) {
    save_date = shift_date(today_, days_to_keep);
    return PassEnd::NotWritten;
  }
  // With save date 5 and a last line dated 6, the search moves on to 6; with a last line dated 4
  // it ends here.
  if (day_serial(save_date) > day_serial(family_.last_date_for_test(date_, today_))) return PassEnd::Older;
  save_date = shift_date(save_date, -1);
  search_key_ = family_.save_key(save_date);
  return PassEnd::Moved;
}

bool SaveDateRule::later_pass_line(int fields) const {
  return fields >= 1 && family_.line_key(date_) == search_key_;
}

std::optional<SaveDateRule::Noted> SaveDateRule::noted_find() {
  if (!reset_seen_) return std::nullopt;  // the whole log was read again
  const auto it = first_seen_.find(search_key_);
  if (it == first_seen_.end()) {
    // next_save_date tests date_ next, so a miss must not leave the date of an earlier find there.
    date_ = end_date_;
    return std::nullopt;
  }
  date_ = it->second.date;
  return Noted{Find{it->second.offset, it->second.date}, it->second.archive_bytes};
}

std::optional<Find> plain_first_pass(SaveDateRule& rule, std::string_view text, SearchSink& sink) {
  std::string scratch;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t lf = text.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    const std::string_view raw = text.substr(pos, end - pos);
    bool has_lf = false;
    const std::string_view body = text::line_body(raw, scratch, has_lf);
    const int fields = rule.family().scan(body, rule.date());
    if (fields >= 1) sink.show_date(rule.date());
    const LineFate fate = rule.first_pass_line(fields, pos, sink.archived());
    if (fate == LineFate::Found) return Find{pos, rule.date()};
    if (fate == LineFate::Archive) sink.archive_line(raw);
    // Tested after first_pass_line, so the line that begins the kept part is itself handed on.
    if (rule.kept_from() && has_lf) sink.keep_ahead(raw, end, text::is_plain_line(raw) ? 1 : std::string_view::npos);
    pos = end;
  }
  return std::nullopt;
}
