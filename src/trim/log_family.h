// What sets the four log families apart: how a line is dated and when it
// carries the date searched for (FamilyDates), and the texts the run shows
// and prints (FamilyTexts). The run itself is one pattern for all of them
// (trim_run.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "calendar/cal_date.h"
#include "core/log_type.h"
#include "trim/date_scan.h"

// How a family's lines are dated and matched against the save date.
struct FamilyDates {
  int (*scan)(std::string_view line, ScannedDate& date);
  int full_fields;  // a scan that converts this many fields dates the line whatever came before

  // -1 while the date read so far is incomplete or no date at all (no
  // year yet, no month of the twelve): such a line is never the cut.
  std::int64_t (*line_key)(const ScannedDate& date);

  // The date of a line in full (today decides the year where lines carry
  // none).
  CalDate (*line_date)(const ScannedDate& date, const CalDate& today);
  // The last date read as the end-of-log test sees it.
  CalDate (*last_date_for_test)(const ScannedDate& date, const CalDate& today);
  // The save date has run up to today without a find.
  bool (*reached_today)(const CalDate& save, const CalDate& today);
};

// What a family's run shows and prints: the Search and Recalc Date fields
// and the two stops.
struct FamilyTexts {
  std::string (*working_on)(const ScannedDate& date);
  std::string (*found_at)(const ScannedDate& date);
  std::string (*recalc_date)(const CalDate& save);
  std::string (*flash_date)(const CalDate& save);
  std::string (*not_written_stop)(const CalDate& first_save, const ScannedDate& last);
  std::string (*older_stop)(const CalDate& save, const ScannedDate& last, const CalDate& today);
  // The final Trimmed size is written with four trailing blanks (D'Bridge
  // and the BinkleyTerm family) or none.
  bool trimmed_size_blanks;
};

struct LogFamily : FamilyDates, FamilyTexts {};

extern const LogFamily kDbridgeFamily;
extern const LogFamily kFrontdoorFamily;
extern const LogFamily kBinkleyFamily;
extern const LogFamily kEzycomFamily;

// The family whose lines a log type writes.
const LogFamily& family_for(LogType type);
const LogFamily& family_for(LogFamilyId id);

