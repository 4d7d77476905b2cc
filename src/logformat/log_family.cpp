#include "logformat/log_family.h"

#include <cstdio>

#include "calendar/calendar.h"
#include "platform/format.h"

namespace logweed {

namespace {

using logweed::platform::format;

// A month's name for the stop texts; "???" when the log gave no valid month.
const char* name_of_month(int month) {
  return month >= 1 && month <= 12 ? month_names[static_cast<std::size_t>(month - 1)] : "???";
}

// Length of a word as the line wrote it, for the Search field.
int word_len(const ShortWord& w) { return static_cast<int>(w.len); }

// A line's four-digit year; until some line has supplied one, the year of
// the zero-initialised date, which depends on the family (date_zero_year).
int year_in_full(const ScannedDate& d, int date_zero_year) {
  return d.year_read ? full_year(d.year) : date_zero_year;
}

std::int64_t serial_if_real(int day, int month, int year) {
  return is_real_date(day, month, year) ? day_serial(day, month, year) : -1;
}

CalDate cal(int day, int month, int year) {
  return CalDate{static_cast<std::int16_t>(day), static_cast<std::int16_t>(month),
                 static_cast<std::int16_t>(year)};
}

std::string day_first(const CalDate& d) { return format("%02d/%02d/%d", d.day, d.month, d.year - 1900); }

std::string not_written_prefix() {
  return "\nError: Sorry, but it appears that your log file has not been written to";
}

// --- D'Bridge: "MM/DD/YY" at the start of every line.

std::int64_t db_line_key(const ScannedDate& d) {
  if (!d.year_read) return -1;
  return serial_if_real(d.day, d.month, full_year(d.year));
}
CalDate db_line_date(const ScannedDate& d, const CalDate&) { return cal(d.day, d.month, year_in_full(d, 1900)); }
// The end-of-log test substitutes today's year for the line's own.
CalDate db_last_for_test(const ScannedDate& d, const CalDate& today) { return cal(d.day, d.month, today.year); }
bool same_date(const CalDate& a, const CalDate& b) { return a == b; }
std::string db_working_on(const ScannedDate& d) {
  return format("Working on ... %02d/%02d/%d           ", d.month, d.day, d.year);
}
std::string db_found_at(const ScannedDate& d) {
  return format("Found at %02d/%02d/%d                ", d.month, d.day, d.year);
}
std::string db_recalc(const CalDate& s) { return format("%02d/%02d/%d       ", s.month, s.day, s.year - 1900); }
std::string db_flash(const CalDate& s) { return format("%02d/%02d/%d", s.month, s.day, s.year - 1900); }
std::string db_not_written(const CalDate& first, const ScannedDate&) {
  return not_written_prefix() +
         format("\nsince %02d/%02d/%d.  Because of this I cannot do anything with your log file.", first.month,
                first.day, first.year - 1900);
}
std::string db_older(const CalDate& save, const ScannedDate& last, const CalDate&) {
  return format("\nYou are trying to trim your log from %02d/%02d/%d when the last time it", save.month, save.day,
                save.year - 1900) +
         format("\nwas written to was %02d/%02d/%d.", last.month, last.day, year_in_full(last, 1900) - 1900);
}

// --- FrontDoor family: "----------  Www DD Mmm YY" headers open each day.

std::int64_t named_line_key(const ScannedDate& d) {
  if (!d.year_read || d.month == 0) return -1;
  return serial_if_real(d.day, d.month, full_year(d.year));
}
CalDate fd_line_date(const ScannedDate& d, const CalDate&) { return cal(d.day, d.month, year_in_full(d, 1900)); }
std::string fd_working_on(const ScannedDate& d) {
  return format("Working on ... %.*s %d %.*s %d            ", word_len(d.weekday), d.weekday.text, d.day,
                word_len(d.month_name), d.month_name.text, d.year);
}
std::string fd_found_at(const ScannedDate& d) {
  return format("Found at %.*s %d %.*s %d               ", word_len(d.weekday), d.weekday.text, d.day,
                word_len(d.month_name), d.month_name.text, d.year);
}
std::string fd_not_written(const CalDate& first, const ScannedDate&) {
  return not_written_prefix() +
         format("\nsince %02d/%02d/%d.  Because of this I cannot do anything with your log file.", first.day,
                first.month, first.year - 1900);
}
std::string fd_older(const CalDate& save, const ScannedDate& last, const CalDate&) {
  return format("\nYou are trying to trim your log from %d %s %d when the last time it", save.day,
                name_of_month(save.month), save.year) +
         format("\nwas written to was %d %s %d.", last.day, name_of_month(last.month), year_in_full(last, 1900));
}

// --- BinkleyTerm family: "C DD Mmm" on every line, no year.

std::int64_t bk_line_key(const ScannedDate& d) {
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) return -1;
  return d.month * 32 + d.day;
}
// A line without a year gets the year that puts it on or before today, so
// lines from before New Year count as older than a January save date,
// not later.
CalDate bk_line_date(const ScannedDate& d, const CalDate& today) {
  const bool after_today = d.month > today.month || (d.month == today.month && d.day > today.day);
  return cal(d.day, d.month, after_today ? today.year - 1 : today.year);
}
bool same_day_and_month(const CalDate& a, const CalDate& b) { return a.day == b.day && a.month == b.month; }
std::string bk_working_on(const ScannedDate& d) {
  return format("Working on ... %02d %.*s              ", d.day, word_len(d.month_name), d.month_name.text);
}
std::string bk_found_at(const ScannedDate& d) {
  return format("Found at %02d %.*s               ", d.day, word_len(d.month_name), d.month_name.text);
}
std::string bk_not_written(const CalDate&, const ScannedDate& last) {
  return not_written_prefix() +
         format("\nsince %02d %.*s.  Because of this I cannot do anything with your log file.", last.day,
                word_len(last.month_name), last.month_name.text);
}
std::string bk_older(const CalDate& save, const ScannedDate& last, const CalDate&) {
  return format("\nYou are trying to trim your log from %02d %s when the last time it", save.day,
                name_of_month(save.month)) +
         format("\nwas written to was %02d %s.", last.day, name_of_month(last.month));
}

// --- EzyCom: "----------  DD-Mmm-YYYY" headers open each day.

CalDate ez_line_date(const ScannedDate& d, const CalDate&) { return cal(d.day, d.month, year_in_full(d, 0)); }
std::string ez_working_on(const ScannedDate& d) {
  return format("Working on ... %d-%.*s-%d            ", d.day, word_len(d.month_name), d.month_name.text, d.year);
}
std::string ez_found_at(const ScannedDate& d) {
  return format("Found at %d-%.*s-%d            ", d.day, word_len(d.month_name), d.month_name.text, d.year);
}
std::string ez_older(const CalDate& save, const ScannedDate& last, const CalDate&) {
  return format("\nYou are trying to trim your log from %d %s %d when the last time it", save.day,
                name_of_month(save.month), save.year) +
         format("\nwas written to was %d %s %d.", last.day, name_of_month(last.month), year_in_full(last, 0));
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
