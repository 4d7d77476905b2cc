/*
 * Turns an error stop's number into its message by using the number as an index into one fixed
 * table.
 */
#include "core/errors.h"

#include <array>

namespace logweed {

namespace {

// Rows stand in the order of ErrorNumber's values, 0 to 12: NoConfig (4) takes the fifth row.
constexpr std::array<std::string_view, 13> kErrorTable = {
    "Error: The log file specified doesn't exist.",
    "Error: Could not open log file.",
    "Error: Could not open temporary file.",
    "Error: Could not open archiving file.",
    "Error: Could not find configuration file LOGWEED.CFG!",
    "Error: Archiving selected, but the archiving program doesn't exist!",
    "Error: No archiver defined in LOGWEED.CFG!",
    "Error: Could not find DBRIDGE.PRM file!",
    "Error: The log type specified is wrong!",
    "Error: Can only speedcut DB log setups!",
    "Error: Could not open DBRIDGE.PRM file!",
    "Error: Could not write a work file; the log is unchanged.",
    "Error: Not using a file that others may change.",
};

}  // namespace

std::string_view error_message(ErrorNumber n) {
  const auto index = static_cast<std::size_t>(n);
  // A negative number turns into a huge index in the cast, so this one test covers both ends.
  if (index >= kErrorTable.size()) return "Error: Unknown error.";
  return kErrorTable[index];
}

}  // namespace logweed
