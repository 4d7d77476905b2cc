/*
 * Tries lines against the date formats of the four families and words an error text from the
 * outcome. FamilyGuess::line marks a family as soon as a line gives it a real date, and
 * wrong_type_detail reads those marks through holds. The lines must therefore be fed before the
 * text is made.
 */
#include "logformat/type_guess.h"

#include "calendar/calendar.h"
#include "logformat/log_family.h"

namespace logweed {

namespace {

// Must stay in the order of the enum's values: line() sets seen_ by position in this array, while
// holds() reads it by the id's value.
constexpr std::array<LogFamilyId, 4> kFamilyIds = {LogFamilyId::Dbridge, LogFamilyId::Frontdoor, LogFamilyId::Binkley,
                                                   LogFamilyId::Ezycom};

// The family's best-known type first, then the others:
// "BK (and TI)", "FD (and RA, TS, FM)".
std::string family_codes(LogFamilyId id) {
  const LogType first = id == LogFamilyId::Dbridge     ? LogType::DB
                        : id == LogFamilyId::Frontdoor ? LogType::FD
                        : id == LogFamilyId::Binkley   ? LogType::BK
                                                       : LogType::EZ;
  std::string text(log_type_info(first).code);
  std::string others;
  for (const LogTypeInfo& info : log_types()) {
    if (info.family != id || info.type == first) continue;
    others.append(others.empty() ? "" : ", ").append(info.code);
  }
  if (!others.empty()) text.append(" (and ").append(others).append(")");
  return text;
}

}  // namespace

void FamilyGuess::line(std::string_view body) {
  for (std::size_t k = 0; k < kFamilies; ++k) {
    if (seen_[k]) continue;
    const LogFamily& family = family_for(kFamilyIds[k]);
    ScannedDate& date = dates_[k];
    if (family.scan(body, date) < 1 || family.line_key(date) == -1) continue;
    const CalDate day = family.line_date(date, today_);
    // An impossible date stores false, which leaves the family open for the next line.
    seen_[k] = is_real_date(day.day, day.month, day.year);
  }
}

// The asked family is not looked up in guess, so the caller must already know that no line fits
// it.
std::string wrong_type_detail(std::string_view log_name, LogType asked, const FamilyGuess& guess) {
  std::string text(log_name);
  text.append(": no line holds a date of the ").append(log_type_info(asked).code).append(" form");
  std::string read_as;
  for (const LogFamilyId id : kFamilyIds) {
    if (id == log_type_info(asked).family || !guess.holds(id)) continue;
    read_as.append(read_as.empty() ? "" : ", or as ").append(family_codes(id));
  }
  if (read_as.empty()) return text + ", nor of any other type";
  return text + "; its lines read as " + read_as;
}

}  // namespace logweed
