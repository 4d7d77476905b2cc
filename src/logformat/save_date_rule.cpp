#include "logformat/save_date_rule.h"

#include <string>

#include "calendar/calendar.h"
#include "logformat/log_family.h"
#include "text/line_form.h"

namespace logweed {

SaveDateRule::SaveDateRule(const LogFamily& family, const CalDate& save_date, const CalDate& today)
    : family_(family),
      save_date_(save_date),
      today_(today),
      save_serial_(day_serial(save_date)),
      today_serial_(day_serial(today)) {}

bool SaveDateRule::is_cut(int fields) {
  if (fields < 1 || family_.line_key(date_) == -1) return false;
  const CalDate day = family_.line_date(date_, today_);
  if (!is_real_date(day.day, day.month, day.year)) return false;
  any_dated_ = true;
  const std::int64_t serial = day_serial(day);
  // A line dated after today cannot start the kept part: the clock ran
  // ahead, or the mailer wrote a year it did not mean.
  if (serial < save_serial_ || serial > today_serial_) return false;
  cut_day_ = day;
  recalculations_ = static_cast<int>(serial - save_serial_);
  return true;
}

SaveDateRule::Ending SaveDateRule::ending(int days_to_keep) const {
  // No line is dated on or after the save date, so the classic search would
  // have moved the save date day by day until it reached today or passed
  // the log's last date; every pass, including the last, counts.
  const std::int64_t last = day_serial(family_.last_date_for_test(date_, today_));
  CalDate save = save_date_;
  // Today is reached within a year (day and month only) or within the days
  // to keep; the bound only guards against a wildly wrong clock.
  for (int passes = 1; passes <= 40000; ++passes) {
    if (family_.reached_today(save, today_)) return {SearchEnd::NotWritten, shift_date(today_, days_to_keep), passes};
    if (day_serial(save) > last) return {SearchEnd::Older, save, passes};
    save = shift_date(save, -1);
  }
  return {SearchEnd::NotWritten, shift_date(today_, days_to_keep), 40000};
}

std::optional<std::size_t> plain_cut_search(SaveDateRule& rule, std::string_view text,
                                            const std::function<void(const ScannedDate&)>& shown) {
  std::string scratch;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t lf = text.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    bool has_lf = false;
    const std::string_view body = text::line_body(text.substr(pos, end - pos), scratch, has_lf);
    const int fields = rule.family().scan(body, rule.date());
    if (fields >= 1) shown(rule.date());
    if (rule.is_cut(fields)) return pos;
    pos = end;
  }
  return std::nullopt;
}

}  // namespace logweed
