#include "logformat/save_date_rule.h"

#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "logformat/binkley_years.h"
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
  if (family_.years_by_order) {
    const std::optional<DayMonth> date = day_month_of(date_);
    if (!date) return false;
    any_dated_ = true;
    const std::optional<std::int64_t> day = years_ ? years_->next(*date) : std::nullopt;
    return day && is_cut_on(*day);
  }
  const CalDate day = family_.line_date(date_, today_);
  if (!is_real_date(day.day, day.month, day.year)) return false;
  return is_cut_on(day_serial(day));
}

bool SaveDateRule::is_cut_on(std::int64_t day) {
  any_dated_ = true;
  // A line dated after today cannot start the kept part: the clock ran
  // ahead, or the mailer wrote a year it did not mean.
  if (!cutting_ || day < save_serial_ || day > today_serial_) return false;
  cut_day_ = cal_date_of(day);
  recalculations_ = static_cast<int>(day - save_serial_);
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

namespace {

// Calls each(pos, body) for every line of text, in order, until it returns
// false.
template <typename Each>
void each_line(std::string_view text, Each each) {
  std::string scratch;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t lf = text.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
    bool has_lf = false;
    if (!each(pos, text::line_body(text.substr(pos, end - pos), scratch, has_lf))) return;
    pos = end;
  }
}

// The days of a log's dated lines, by their offsets, as the years of a
// family without years make them: the last line's day the latest on or
// before tomorrow, every line above it the latest no more than 31 days
// after the line below it and not after tomorrow; a line that the 31 days
// would put after tomorrow is read so capped and passed over by the lines
// above (binkley_years.h).
struct DatedLine {
  std::size_t pos;
  std::int64_t day;
};
std::vector<DatedLine> days_from_the_last_line_up(const LogFamily& family, std::string_view text, std::int64_t today) {
  std::vector<DatedLine> lines;
  std::vector<DayMonth> dates;
  ScannedDate date;
  each_line(text, [&](std::size_t pos, std::string_view body) {
    if (family.scan(body, date) < 1) return true;
    if (const std::optional<DayMonth> dated = day_month_of(date)) {
      lines.push_back({pos, 0});
      dates.push_back(*dated);
    }
    return true;
  });
  std::optional<std::int64_t> below;
  for (std::size_t k = lines.size(); k-- > 0;) {
    lines[k].day = day_by_the_line_below(dates[k], below, today);
    const bool clock_ahead =
        below && latest_on_or_before(dates[k], *below + kDaysAheadOfTheLineBelow) > newest_day(today);
    if (!clock_ahead) below = lines[k].day;
  }
  return lines;
}

}  // namespace

std::optional<std::size_t> plain_cut_search(SaveDateRule& rule, std::string_view text,
                                            const std::function<void(const ScannedDate&)>& shown) {
  std::optional<std::size_t> cut;
  if (!rule.family().years_by_order) {
    each_line(text, [&](std::size_t pos, std::string_view body) {
      const int fields = rule.family().scan(body, rule.date());
      if (fields >= 1) shown(rule.date());
      if (rule.is_cut(fields)) cut = pos;
      return !cut;
    });
    return cut;
  }
  const std::vector<DatedLine> dated = days_from_the_last_line_up(rule.family(), text, day_serial(rule.today()));
  std::size_t next = 0;
  each_line(text, [&](std::size_t pos, std::string_view body) {
    if (rule.family().scan(body, rule.date()) < 1) return true;
    shown(rule.date());
    if (next < dated.size() && dated[next].pos == pos && rule.is_cut_on(dated[next++].day)) cut = pos;
    return !cut;
  });
  return cut;
}

}  // namespace logweed
