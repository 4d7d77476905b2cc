#include "logformat/log_family.h"

#include "calendar/calendar.h"
#include "logformat/binkley_years.h"
#include "text/compose.h"

namespace logweed {

namespace {

using text::cat;
using text::zero_padded;

// A month's name for the stop texts; "???" when the log gave no valid month.
const char* name_of_month(int month) {
  return month >= 1 && month <= 12 ? month_names[static_cast<std::size_t>(month - 1)] : "???";
}

// A word as the line wrote it, for the Search field. It ends at a NUL
// byte, as the C string these texts were first printed from did.
std::string_view word(const ShortWord& w) {
  const std::string_view text = w.view();
  return text.substr(0, text.find('\0'));
}

// A line's four-digit year; until some line has supplied one, the year of
// the zero-initialised date, which depends on the family (date_zero_year).
int year_in_full(const ScannedDate& d, int date_zero_year) { return d.year_read ? full_year(d.year) : date_zero_year; }

std::int64_t serial_if_real(int day, int month, int year) {
  return is_real_date(day, month, year) ? day_serial(day, month, year) : -1;
}

CalDate cal(int day, int month, int year) {
  return CalDate{static_cast<std::int16_t>(day), static_cast<std::int16_t>(month), static_cast<std::int16_t>(year)};
}

// "DD/MM/YY" and "MM/DD/YY", years counted from 1900 (2003 is 103).
std::string day_first(const CalDate& d) {
  return cat(zero_padded(d.day, 2), '/', zero_padded(d.month, 2), '/', d.year - 1900);
}
std::string month_first(const CalDate& d) {
  return cat(zero_padded(d.month, 2), '/', zero_padded(d.day, 2), '/', d.year - 1900);
}

std::string not_written_prefix() { return "\nError: Sorry, but it appears that your log file has not been written to"; }

// --- D'Bridge: "MM/DD/YY" at the start of every line.

std::int64_t db_line_key(const ScannedDate& d) {
  if (!d.year_read) return -1;
  return serial_if_real(d.day, d.month, full_year(d.year));
}
CalDate db_line_date(const ScannedDate& d, const CalDate&) { return cal(d.day, d.month, year_in_full(d, 1900)); }
// The end-of-log test substitutes today's year for the line's own.
CalDate db_last_for_test(const ScannedDate& d, const CalDate& today) { return cal(d.day, d.month, today.year); }
bool same_date(const CalDate& a, const CalDate& b) { return a == b; }
// The line's date as it wrote it, month first.
std::string db_line_text(const ScannedDate& d) {
  return cat(zero_padded(d.month, 2), '/', zero_padded(d.day, 2), '/', d.year);
}
std::string db_working_on(const ScannedDate& d) { return cat("Working on ... ", db_line_text(d), "           "); }
std::string db_found_at(const ScannedDate& d) { return cat("Found at ", db_line_text(d), "                "); }
std::string db_recalc(const CalDate& s) { return cat(month_first(s), "       "); }
std::string db_flash(const CalDate& s) { return month_first(s); }
std::string db_not_written(const CalDate& first, const ScannedDate&) {
  return cat(not_written_prefix(), "\nsince ", month_first(first),
             ".  Because of this I cannot do anything with your log file.");
}
std::string db_older(const CalDate& save, const ScannedDate& last, const CalDate&) {
  return cat("\nYou are trying to trim your log from ", month_first(save), " when the last time it",
             "\nwas written to was ", zero_padded(last.month, 2), '/', zero_padded(last.day, 2), '/',
             year_in_full(last, 1900) - 1900, '.');
}

// --- FrontDoor family: "----------  Www DD Mmm YY" headers open each day.

std::int64_t named_line_key(const ScannedDate& d) {
  if (!d.year_read || d.month == 0) return -1;
  return serial_if_real(d.day, d.month, full_year(d.year));
}
CalDate fd_line_date(const ScannedDate& d, const CalDate&) { return cal(d.day, d.month, year_in_full(d, 1900)); }
// The header's date as it wrote it: "Www D Mmm Y".
std::string fd_line_text(const ScannedDate& d) {
  return cat(word(d.weekday), ' ', d.day, ' ', word(d.month_name), ' ', d.year);
}
std::string fd_working_on(const ScannedDate& d) { return cat("Working on ... ", fd_line_text(d), "            "); }
std::string fd_found_at(const ScannedDate& d) { return cat("Found at ", fd_line_text(d), "               "); }
std::string fd_not_written(const CalDate& first, const ScannedDate&) {
  return cat(not_written_prefix(), "\nsince ", day_first(first),
             ".  Because of this I cannot do anything with your log file.");
}
std::string fd_older(const CalDate& save, const ScannedDate& last, const CalDate&) {
  return cat("\nYou are trying to trim your log from ", save.day, ' ', name_of_month(save.month), ' ', save.year,
             " when the last time it", "\nwas written to was ", last.day, ' ', name_of_month(last.month), ' ',
             year_in_full(last, 1900), '.');
}

// --- BinkleyTerm family: "C DD Mmm" on every line, no year.

std::int64_t bk_line_key(const ScannedDate& d) {
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) return -1;
  return d.month * 32 + d.day;
}
// A line on its own, as the log's last dated line is read: the latest
// year that puts it on or before tomorrow (a mailer in a time zone ahead
// dates its last hour's lines tomorrow), so lines from before New Year
// count as older than a January save date, not later. The lines above the
// last take their years from the lines below them (binkley_years.h).
CalDate bk_line_date(const ScannedDate& d, const CalDate& today) {
  if (const std::optional<DayMonth> date = day_month_of(d))
    return cal_date_of(day_by_the_line_below(*date, std::nullopt, day_serial(today)));
  const CalDate tomorrow = shift_date(today, -1);
  const bool after_tomorrow = d.month > tomorrow.month || (d.month == tomorrow.month && d.day > tomorrow.day);
  return cal(d.day, d.month, after_tomorrow ? tomorrow.year - 1 : tomorrow.year);
}
bool same_day_and_month(const CalDate& a, const CalDate& b) { return a.day == b.day && a.month == b.month; }
// The line's date as it wrote it: "DD Mmm".
std::string bk_line_text(const ScannedDate& d) { return cat(zero_padded(d.day, 2), ' ', word(d.month_name)); }
std::string bk_working_on(const ScannedDate& d) { return cat("Working on ... ", bk_line_text(d), "              "); }
std::string bk_found_at(const ScannedDate& d) { return cat("Found at ", bk_line_text(d), "               "); }
std::string bk_not_written(const CalDate&, const ScannedDate& last) {
  return cat(not_written_prefix(), "\nsince ", bk_line_text(last),
             ".  Because of this I cannot do anything with your log file.");
}
std::string bk_older(const CalDate& save, const ScannedDate& last, const CalDate&) {
  return cat("\nYou are trying to trim your log from ", zero_padded(save.day, 2), ' ', name_of_month(save.month),
             " when the last time it", "\nwas written to was ", zero_padded(last.day, 2), ' ',
             name_of_month(last.month), '.');
}

// --- EzyCom: "----------  DD-Mmm-YYYY" headers open each day.

CalDate ez_line_date(const ScannedDate& d, const CalDate&) { return cal(d.day, d.month, year_in_full(d, 0)); }
// The header's date as it wrote it: "D-Mmm-Y".
std::string ez_line_text(const ScannedDate& d) { return cat(d.day, '-', word(d.month_name), '-', d.year); }
std::string ez_working_on(const ScannedDate& d) { return cat("Working on ... ", ez_line_text(d), "            "); }
std::string ez_found_at(const ScannedDate& d) { return cat("Found at ", ez_line_text(d), "            "); }
std::string ez_older(const CalDate& save, const ScannedDate& last, const CalDate&) {
  return cat("\nYou are trying to trim your log from ", save.day, ' ', name_of_month(save.month), ' ', save.year,
             " when the last time it", "\nwas written to was ", last.day, ' ', name_of_month(last.month), ' ',
             year_in_full(last, 0), '.');
}

}  // namespace

namespace {

constexpr FamilyDates kDbridgeDates{
    .scan = scan_dbridge,
    .full_fields = 3,
    .line_key = db_line_key,
    .line_date = db_line_date,
    .last_date_for_test = db_last_for_test,
    .reached_today = same_date,
    .years_by_order = false,
};
constexpr FamilyTexts kDbridgeTexts{
    .working_on = db_working_on,
    .found_at = db_found_at,
    .recalc_date = db_recalc,
    .flash_date = db_flash,
    .not_written_stop = db_not_written,
    .older_stop = db_older,
    .trimmed_size_blanks = true,
};

constexpr FamilyDates kFrontdoorDates{
    .scan = scan_frontdoor,
    .full_fields = 4,
    .line_key = named_line_key,
    .line_date = fd_line_date,
    .last_date_for_test = fd_line_date,
    .reached_today = same_date,
    .years_by_order = false,
};
constexpr FamilyTexts kFrontdoorTexts{
    .working_on = fd_working_on,
    .found_at = fd_found_at,
    .recalc_date = day_first,
    .flash_date = day_first,
    .not_written_stop = fd_not_written,
    .older_stop = fd_older,
    .trimmed_size_blanks = false,
};

constexpr FamilyDates kBinkleyDates{
    .scan = scan_binkley,
    .full_fields = 2,
    .line_key = bk_line_key,
    .line_date = bk_line_date,
    .last_date_for_test = bk_line_date,
    .reached_today = same_day_and_month,
    .years_by_order = true,
};
constexpr FamilyTexts kBinkleyTexts{
    .working_on = bk_working_on,
    .found_at = bk_found_at,
    .recalc_date = day_first,
    .flash_date = day_first,
    .not_written_stop = bk_not_written,
    .older_stop = bk_older,
    .trimmed_size_blanks = true,
};

constexpr FamilyDates kEzycomDates{
    .scan = scan_ezycom,
    .full_fields = 3,
    .line_key = named_line_key,
    .line_date = ez_line_date,
    .last_date_for_test = ez_line_date,
    .reached_today = same_date,
    .years_by_order = false,
};
constexpr FamilyTexts kEzycomTexts{
    .working_on = ez_working_on,
    .found_at = ez_found_at,
    .recalc_date = day_first,
    .flash_date = day_first,
    .not_written_stop = fd_not_written,
    .older_stop = ez_older,
    .trimmed_size_blanks = false,
};

}  // namespace

const LogFamily kDbridgeFamily{kDbridgeDates, kDbridgeTexts};
const LogFamily kFrontdoorFamily{kFrontdoorDates, kFrontdoorTexts};
const LogFamily kBinkleyFamily{kBinkleyDates, kBinkleyTexts};
const LogFamily kEzycomFamily{kEzycomDates, kEzycomTexts};

const LogFamily& family_for(LogType type) { return family_for(log_type_info(type).family); }

const LogFamily& family_for(LogFamilyId id) {
  switch (id) {
    case LogFamilyId::Dbridge: return kDbridgeFamily;
    case LogFamilyId::Frontdoor: return kFrontdoorFamily;
    case LogFamilyId::Binkley: return kBinkleyFamily;
    case LogFamilyId::Ezycom: return kEzycomFamily;
  }
  return kFrontdoorFamily;
}

}  // namespace logweed
