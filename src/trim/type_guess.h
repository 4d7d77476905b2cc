// Which log families' dates a log's lines hold: what a user who gave the
// wrong log type is told the log reads as.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "calendar/cal_date.h"
#include "core/log_type.h"
#include "trim/date_scan.h"

class FamilyGuess {
 public:
  explicit FamilyGuess(const CalDate& today) : today_(today) {}

  // The next line's text.
  void line(std::string_view body);
  // Some line held a real date of the family's form.
  bool holds(LogFamilyId family) const { return seen_[static_cast<std::size_t>(family)]; }

 private:
  static constexpr std::size_t kFamilies = 4;
  const CalDate today_;
  std::array<ScannedDate, kFamilies> dates_{};  // each family's scans carry their date on
  std::array<bool, kFamilies> seen_{};
};

// The detail line for a log of the wrong type: the log, the type asked
// for, and the types whose dates its lines hold, if any.
std::string wrong_type_detail(std::string_view log_name, LogType asked, const FamilyGuess& guess);
