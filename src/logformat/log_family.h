// What distinguishes the four log families: how lines are dated and matched
// against the save date (FamilyDates), and the texts the run displays and
// prints (FamilyTexts). The run itself is the same for all (trim_run.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "calendar/cal_date.h"
#include "core/log_type.h"
#include "logformat/date_scan.h"

namespace logweed {

// How a family's lines are dated and matched against the save date.
struct FamilyDates {
  int (*scan)(std::string_view line, ScannedDate& date);
  int full_fields;  // a scan converting this many fields dates the line on its own

  // -1 while the date read so far is incomplete or invalid (no year yet, no
  // valid month): such a line is never the cut.
  std::int64_t (*line_key)(const ScannedDate& date);

  // A line's complete date (today supplies the year where lines have none).
  CalDate (*line_date)(const ScannedDate& date, const CalDate& today);
  // The last date read, as the end-of-log test interprets it.
  CalDate (*last_date_for_test)(const ScannedDate& date, const CalDate& today);
  // The save date has been moved up to today without finding a line.
  bool (*reached_today)(const CalDate& save, const CalDate& today);
  // The lines carry no year: their years follow from the log's order
  // (binkley_years.h), and line_date reads a line alone, as the log's last.
  bool years_by_order;
};

// What a family's run displays and prints: the Search and Recalc Date
// fields and the two stop texts.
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

// The family of a log type.
const LogFamily& family_for(LogType type);
const LogFamily& family_for(LogFamilyId id);

}  // namespace logweed
