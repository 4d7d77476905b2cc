/*
 * Keeps the log types in one constant table, found by enum value or by command-line code. Results
 * point into that table and stay valid for the whole run.
 */
#include "core/log_type.h"

#include <array>

namespace logweed {

namespace {

// Rows must follow LogType's order, as log_type_info goes by position. Tag and family are
// separate: TI and BK share a family but not a tag.
constexpr std::array<LogTypeInfo, 8> kLogTypes = {{
    {LogType::DB, "DB", "D'Bridge", "DB", LogFamilyId::Dbridge},
    {LogType::FD, "FD", "FrontDoor", "FD", LogFamilyId::Frontdoor},
    {LogType::RA, "RA", "RemoteAccess", "FD", LogFamilyId::Frontdoor},
    {LogType::TS, "TS", "TosScan", "FD", LogFamilyId::Frontdoor},
    {LogType::FM, "FM", "FileMgr", "FD", LogFamilyId::Frontdoor},
    {LogType::TI, "TI", "Tick", "TI", LogFamilyId::Binkley},
    {LogType::EZ, "EZ", "EzyCom", "EZ", LogFamilyId::Ezycom},
    {LogType::BK, "BK", "BinkleyTerm", "BK", LogFamilyId::Binkley},
}};

}  // namespace

const LogTypeInfo& log_type_info(LogType type) {
  // Types count from 1, rows from 0: BK (8) is row 7.
  return kLogTypes[static_cast<std::size_t>(static_cast<int>(type) - 1)];
}

std::span<const LogTypeInfo> log_types() { return kLogTypes; }

std::optional<LogType> log_type_of_code(std::string_view text) {
  for (const LogTypeInfo& info : kLogTypes) {
    if (text == info.code) return info.type;
  }
  return std::nullopt;
}

}  // namespace logweed
