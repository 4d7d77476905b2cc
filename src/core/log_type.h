// The supported log types in one table: the command-line code, the display
// name used on screen and in entries, the line format of the program's own
// entries, and the family whose date format the trim parses.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace logweed {

enum class LogType : int { DB = 1, FD, RA, TS, FM, TI, EZ, BK };

// The four date formats logs use (see trim/log_family.h).
enum class LogFamilyId { Dbridge, Frontdoor, Binkley, Ezycom };

struct LogTypeInfo {
  LogType type;
  std::string_view code;       // command-line code, e.g. "FD"
  std::string_view name;       // "FrontDoor"
  std::string_view entry_tag;  // line format of the program's own entries
  LogFamilyId family;
};

const LogTypeInfo& log_type_info(LogType type);
// All types, in numeric order.
std::span<const LogTypeInfo> log_types();

// The type whose code equals text exactly (upper case); nullopt otherwise.
std::optional<LogType> log_type_of_code(std::string_view text);

}  // namespace logweed
