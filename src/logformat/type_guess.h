// Guessing a log's type from the date formats its lines contain, to tell a
// user who gave the wrong log type what the log looks like.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "calendar/cal_date.h"
#include "core/log_type.h"
#include "logformat/date_scan.h"

namespace logweed {

class FamilyGuess {
 public:
  explicit FamilyGuess(const CalDate& today) : today_(today) {}

  // Feeds the next line's body.
  void line(std::string_view body);
  // Some line held a valid date in the family's format.
  [[nodiscard]] bool holds(LogFamilyId family) const { return seen_[static_cast<std::size_t>(family)]; }

 private:
  static constexpr std::size_t kFamilies = 4;
  const CalDate today_;
  std::array<ScannedDate, kFamilies> dates_{};  // per-family scan state, carried across lines
  std::array<bool, kFamilies> seen_{};
};

// The detail line for a log of the wrong type: the log, the type requested,
// and the types whose dates its lines contain, if any.
std::string wrong_type_detail(std::string_view log_name, LogType asked, const FamilyGuess& guess);

}  // namespace logweed
