// The log types the program trims, in one table: the code the command line
// takes, the name the screen and the entries show, the code of the entries'
// line format and the family whose date rules the trim follows.
#pragma once

#include <optional>
#include <span>
#include <string_view>

enum class LogType : int { DB = 1, FD, RA, TS, FM, TI, EZ, BK };

// The four ways a log writes its dates (trim/log_family.h).
enum class LogFamilyId { Dbridge, Frontdoor, Binkley, Ezycom };

struct LogTypeInfo {
  LogType type;
  std::string_view code;       // as the command line gives it
  std::string_view name;       // "FrontDoor"
  std::string_view entry_tag;  // the line format of the program's entries
  LogFamilyId family;
};

const LogTypeInfo& log_type_info(LogType type);
// Every type, in the order of their numbers.
std::span<const LogTypeInfo> log_types();

// The type whose code equals text exactly (upper case); nothing for any other text.
std::optional<LogType> log_type_of_code(std::string_view text);
